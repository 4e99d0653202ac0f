#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time: first over its kept
# regression inputs (crashers found earlier), then a fresh run from its seeds with its
# dictionary. The targets run side by side, so the wall time stays about <seconds> (default
# CORVANE_FUZZ_SECONDS, else 20) however many targets there are. A new crasher is copied to
# tests/fuzz/regressions/<target>/, where the replay test of every test build picks it up.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?fuzz build folder}
seconds=${2:-${CORVANE_FUZZ_SECONDS:-20}}

run_target() {
  local exe=$1 work=$2 name short corpus regress dict status=0
  name=$(basename "$exe")
  short=${name#fuzz_}
  corpus=tests/fuzz/corpus/$short
  regress=tests/fuzz/regressions/$short
  dict=tests/fuzz/dictionaries/$short.dict
  mkdir -p "$work/corpus"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus"/ 2>/dev/null || true
  mapfile -t kept < <(find "$regress" -maxdepth 1 -type f ! -name '.*' 2>/dev/null)
  if [ ${#kept[@]} -gt 0 ]; then
    if "$exe" "${kept[@]}" >"$work/regress.log" 2>&1; then
      echo "fuzz: $name passes its ${#kept[@]} kept regression inputs"
    else
      echo "fuzz: $name fails on a kept regression input:"; tail -n 30 "$work/regress.log"; status=1
    fi
  fi
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  if "$exe" "${args[@]}" "$work/corpus" >"$work/log" 2>&1; then
    local counters inited runs
    counters=$(grep -Eo 'Loaded 1 modules +\([0-9]+ inline 8-bit counters' "$work/log" | grep -Eo '[0-9]+ inline' | head -n 1 | cut -d' ' -f1)
    inited=$(grep -Eo 'INITED cov: [0-9]+' "$work/log" | head -n 1 | grep -Eo '[0-9]+$')
    runs=$(grep -Eo '#[0-9]+' "$work/log" | tail -n 1 | tr -d '#')
    echo "fuzz: $name ran ${seconds}s, ${runs:-?} inputs, ${counters:-?} edges instrumented, ${inited:-?} covered by the seeds, $(grep -Eo 'cov: [0-9]+' "$work/log" | tail -n 1 | grep -Eo '[0-9]+') at the end; no fault"
  else
    echo "fuzz: $name found a fault:"; tail -n 30 "$work/log"
    mkdir -p "$regress"; cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$regress"/ 2>/dev/null || true
    echo "fuzz: the input is kept in $regress/"
    status=1
  fi
  return "$status"
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
pids=()
names=()
for exe in "$dir"/tests/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  mkdir -p "$root/$name"
  run_target "$exe" "$root/$name" >"$root/$name.out" 2>&1 &
  pids+=("$!")
  names+=("$name")
done
if [ ${#pids[@]} -eq 0 ]; then
  echo "fuzz: no fuzz target in $dir/tests/fuzz"
  exit 1
fi
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$root/${names[$i]}.out"
done
exit "$status"
