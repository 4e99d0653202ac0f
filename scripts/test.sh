#!/usr/bin/env bash
# The one test command: installs what is missing, checks formatting, builds the normal,
# widget-free and sanitizer builds, runs every test headless, and runs the fuzz targets for
# a bounded time when clang is present. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

./scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

step() { printf '\n==== %s ====\n' "$*"; }

step "format"
./scripts/check-format.sh

summaries=()
run_ctest() {
  local preset=$1 log
  log=$(mktemp)
  set +e
  ctest --preset "$preset" -j "$jobs" --timeout 300 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  summaries+=("$preset: $(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)")
  rm -f "$log"
  return "$rc"
}

failed=0

step "dev build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
step "dev tests"
run_ctest dev || failed=1

step "widget-free build"
cmake --preset core >/dev/null
cmake --build --preset core -j "$jobs"
./scripts/check-widget-free.sh build/core || failed=1

step "sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
step "sanitizer tests"
run_ctest asan || failed=1

if command -v clang++ >/dev/null 2>&1; then
  step "fuzz targets"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ./scripts/run-fuzz.sh build/fuzz "${CORVANE_FUZZ_SECONDS:-20}" || failed=1
fi

step "summary"
for s in "${summaries[@]}"; do echo "$s"; done
passed_total=0
failed_total=0
for s in "${summaries[@]}"; do
  n=$(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' <<<"$s")
  [ -n "$n" ] || continue
  read -r f t <<<"$n"
  failed_total=$((failed_total + f))
  passed_total=$((passed_total + t - f))
done
echo "total: $passed_total passed, $failed_total failed"
exit "$failed"
