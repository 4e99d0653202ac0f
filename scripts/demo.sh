#!/usr/bin/env bash
# The demo command: installs what is missing, builds, and runs what the program has.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
echo "demo: built; the program and its training server arrive with the next changes."
