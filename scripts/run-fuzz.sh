#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time: first over its kept
# regression inputs (crashers found earlier), then a short fresh run from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?fuzz build folder}
seconds=${2:-20}
status=0
for exe in "$dir"/tests/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  regress=tests/fuzz/regressions/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  mapfile -t kept < <(find "$regress" -maxdepth 1 -type f ! -name '.*' 2>/dev/null)
  if [ ${#kept[@]} -gt 0 ]; then
    "$exe" "${kept[@]}" >"$work/regress.log" 2>&1 || {
      echo "fuzz: $name fails on a kept regression input:"; tail -n 30 "$work/regress.log"; status=1; }
    echo "fuzz: $name passes its ${#kept[@]} kept regression inputs"
  fi
  if "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" >"$work/log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s, $(grep -Eo '#[0-9]+' "$work/log" | tail -n 1 | tr -d '#') inputs, no fault"
  else
    echo "fuzz: $name found a fault:"; tail -n 30 "$work/log"
    mkdir -p "$regress"; cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$regress"/ 2>/dev/null || true
    status=1
  fi
  rm -rf "$work"
done
exit "$status"
