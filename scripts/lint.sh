#!/usr/bin/env bash
# clang-tidy over the project's own sources with the curated .clang-tidy, using the
# compile commands of a build folder (default build/dev). Too slow for every test run on a
# small machine: run it before submitting a change.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
tidy=$(command -v clang-tidy || command -v clang-tidy-14)
[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json (configure first)"; exit 1; }
mapfile -t files < <(git ls-files -- 'app/*.cpp' 'encounter/*.cpp' 'broker/*.cpp' 'common/*.cpp' \
  'controls/*.cpp' 'server/*.cpp' 'tools/*.cpp')
[ ${#files[@]} -gt 0 ] || { echo "lint: nothing to check"; exit 0; }
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet 2>/dev/null | tee "$build/lint.log"
if grep -qE 'warning:|error:' "$build/lint.log"; then
  echo "lint: findings in $build/lint.log"
  exit 1
fi
echo "lint: clean"
