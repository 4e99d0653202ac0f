#!/usr/bin/env bash
# The accessibility suite: the real program, seen and driven only through AT-SPI, as a
# screen-reader user's tools see it.
#
#   tests/accessibility/run-suite.sh BUILD_DIR                 # the suite
#   tests/accessibility/run-suite.sh BUILD_DIR --dump FILE     # writes the main window's tree
#
# It starts, all private to this run: a virtual display (Xvfb on a free display number), a
# window manager (so that each window that opens takes the keyboard, as on a desktop), a
# session bus, the accessibility bus, and tessel-server on a fresh demo database on a free
# loopback port; then Corvane for a demo patient against that server, with its settings in a
# temporary home. Everything it started is stopped at the end, whatever happens.
#
# Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed
# (scripts/install-deps.sh installs them).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run-suite.sh BUILD_DIR [--dump FILE]}
shift
build=$(cd "$build" && pwd)
python=/usr/bin/python3 # Debian's, where python3-pyatspi lives
launcher=/usr/libexec/at-spi-bus-launcher
server=$build/server/tessel-server
program=$build/app/corvane
patient=${CORVANE_A11Y_PATIENT:-1001}

skip() {
  echo "accessibility: SKIPPED: $*"
  echo "accessibility: install it with scripts/install-deps.sh"
  exit 77
}
for tool in Xvfb openbox dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x "$launcher" ] || skip "$launcher (at-spi2-core) is not installed"
[ -x "$python" ] || skip "$python is not installed"
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
for exe in "$server" "$program"; do
  [ -x "$exe" ] || { echo "accessibility: $exe is not built" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  # The newest first: the program before the server, the buses before the display.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 30); do
      kill -0 "${pids[i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to $2 tenths of a second for file $1 to have content.
wait_for_file() {
  local _
  for _ in $(seq "$2"); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

fail() {
  echo "accessibility: FAILED: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
  done
  exit 1
}

# Xvfb picks a free display itself and names it on the descriptor it is given.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for_file "$work/display" 100 || fail "Xvfb named no display"
export DISPLAY=:$(head -n 1 "$work/display")

dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>"$work/dbus.log" &
pids+=($!)
wait_for_file "$work/bus" 100 || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
unset AT_SPI_BUS_ADDRESS

"$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# As when a screen reader runs: the program then makes its value labels tab stops.
flag_set=
for _ in $(seq 50); do
  "$python" "$here/screen_reader_flag.py" 2>"$work/flag.log" && { flag_set=1; break; }
  sleep 0.1
done
[ -n "$flag_set" ] || fail "the screen-reader flag could not be set"

export TESSEL_SERVER_HASH_COST=min
"$server" init --database "$work/clinic.db" --demo >"$work/init.log" 2>&1 \
  || fail "tessel-server init"
"$server" serve --database "$work/clinic.db" --listen 127.0.0.1 --port 0 \
  >"$work/serve.out" 2>"$work/serve.log" &
pids+=($!)
wait_for_file "$work/serve.out" 100 || fail "tessel-server did not start"
port=$(sed -n 's/^tessel-server listening on .* port \([0-9][0-9]*\)$/\1/p' "$work/serve.out")
[ -n "$port" ] || fail "tessel-server named no port: $(cat "$work/serve.out")"

# The program under test, as a clinician starts it: the sign-on window asks for the codes.
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home
chmod 700 "$work/home"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1
unset CORVANE_SIGNON_STDIN CORVANE_AUTOCLOSE_MS
# Dates as the clinic's workstations show them (the tests pin en_US throughout); env, since
# the C library may lack the locale, which Qt does not need.
env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
  "$program" S=127.0.0.1 "P=$port" "D=$patient" >"$work/corvane.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

export CORVANE_A11Y_PID=$program_pid CORVANE_A11Y_SERVER=$server CORVANE_A11Y_PORT=$port
export CORVANE_A11Y_DATABASE=$work/clinic.db CORVANE_A11Y_PATIENT=$patient
export CORVANE_A11Y_KNOWN="$here/known-faults.txt"
# A bound on the whole run: each wait inside the suite is bounded too.
PYTHONDONTWRITEBYTECODE=1 timeout -k 5 100 "$python" -u "$here/visit_suite.py" "$@"
status=$?
if [ -n "${CORVANE_A11Y_HOLD:-}" ]; then
  # For a developer: the display, the buses and the program stay up for a while to be
  # looked at (DISPLAY=$DISPLAY DBUS_SESSION_BUS_ADDRESS=... with any AT-SPI tool).
  echo "accessibility: holding for $CORVANE_A11Y_HOLD s: DISPLAY=$DISPLAY" \
    "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  sleep "$CORVANE_A11Y_HOLD"
fi
[ "$status" -eq 124 ] && echo "accessibility: FAILED: the suite took longer than 100 s" >&2
if [ "$status" -eq 0 ] && [ $# -eq 0 ]; then
  # The suite saw the program end after filing the visit: it must have ended well.
  wait "$program_pid"
  program_status=$?
  if [ "$program_status" -ne 0 ]; then
    echo "accessibility: FAILED: Corvane ended with status $program_status" >&2
    status=1
  fi
fi
if [ "$status" -ne 0 ]; then
  { echo "--- corvane.log"; tail -n 30 "$work/corvane.log"; echo; } >&2
  exit 1
fi
exit 0
