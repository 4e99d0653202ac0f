#!/usr/bin/env bash
# The demo: builds Corvane and its training server, starts the server on a fresh demo
# database and opens Corvane for a demo patient. Closing the window stops the server.
#
#   ./scripts/demo.sh              # patient 1001 (HARTWELL,MARGARET)
#   DEMO_PATIENT=1006 ./scripts/demo.sh   # a chart someone else holds: "Chart Unavailable"
#   DEMO_PATIENT=1003 ./scripts/demo.sh   # not yet a clinic patient: "Add patient to file?"
#   DEMO_DATABASE=/tmp/demo.sqlite ./scripts/demo.sh   # keep the demo database between runs
#
# Without a display it runs under Xvfb, signs on with the demo codes by itself, saves a
# screenshot of the main window to build/demo-screenshot.png and closes after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/install-deps.sh
# CORVANE_BUILD_DIR: build the dev preset in another folder (a developer's own).
build=${CORVANE_BUILD_DIR:-$root/build/dev}
cmake --preset dev -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target corvane tessel-server
server=$build/server/tessel-server
program=$build/app/corvane
patient=${DEMO_PATIENT:-1001}

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# DEMO_DATABASE keeps the demo database (made on the first run) so that a filed visit is
# there at the next start; by default every run starts from a fresh one.
database=${DEMO_DATABASE:-$work/demo.sqlite}
if [ ! -e "$database" ]; then
  "$server" init --database "$database" --demo >/dev/null
fi
"$server" serve --database "$database" --listen 127.0.0.1 --port 0 \
  >"$work/serve.out" 2>"$work/serve.log" &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/serve.out" | head -n 1)
  [ -n "$port" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$work/serve.log" >&2
    echo "demo: tessel-server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
[ -n "$port" ] || { echo "demo: tessel-server named no port" >&2; exit 1; }

cat <<TEXT
demo: tessel-server (demo database, DEMO ONLY) on 127.0.0.1 port $port
demo: sign on with the demo clinician:  access code DEMO1   verify code DEMO1!
demo:   (demo-only codes of a training database; never use them for real patients)
demo: opening Corvane for patient $patient:
demo:   $program S=127.0.0.1 P=$port D=$patient
TEXT

if [ -n "${DISPLAY:-}" ]; then
  "$program" S=127.0.0.1 "P=$port" "D=$patient"
  echo "demo: Corvane closed; stopping tessel-server"
  exit 0
fi

# No display: a virtual one, a silent sign-on with the demo codes, a screenshot.
shot=$root/build/demo-screenshot.png
echo "demo: no DISPLAY; running under Xvfb, the window closes by itself after a few seconds"
export CORVANE_DEMO_PROGRAM=$program CORVANE_DEMO_PORT=$port CORVANE_DEMO_PATIENT=$patient
export CORVANE_DEMO_WORK=$work CORVANE_DEMO_SHOT=$shot
xvfb-run -a -s "-screen 0 800x720x24" bash -c '
  set -euo pipefail
  printf "%s\n" "DEMO1;DEMO1!" | CORVANE_SIGNON_STDIN=1 CORVANE_AUTOCLOSE_MS=4000 \
    "$CORVANE_DEMO_PROGRAM" S=127.0.0.1 "P=$CORVANE_DEMO_PORT" "D=$CORVANE_DEMO_PATIENT" \
    >"$CORVANE_DEMO_WORK/corvane.out" 2>"$CORVANE_DEMO_WORK/corvane.err" &
  pid=$!
  for _ in $(seq 200); do
    grep -q "main window shown" "$CORVANE_DEMO_WORK/corvane.out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "main window shown" "$CORVANE_DEMO_WORK/corvane.out"; then
    sleep 1.5
    # The main window alone when X can name it, else the whole screen.
    window=$(xwininfo -root -tree 2>/dev/null | awk "/\"Corvane\"/ {print \$1; exit}")
    import -window "${window:-root}" "$CORVANE_DEMO_SHOT"
    echo "demo: screenshot of the main window saved to $CORVANE_DEMO_SHOT"
  else
    echo "demo: the main window was not shown (start-up ended or is waiting on a message)" >&2
    kill "$pid" 2>/dev/null || true
  fi
  wait "$pid" || true
'
echo "demo: Corvane closed; stopping tessel-server"
