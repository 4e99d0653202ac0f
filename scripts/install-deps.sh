#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run its demo.
# Idempotent and non-interactive: asks apt only for what is missing, runs
# 'apt-get update' at most once.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git
  # Qt 6 (Core, Gui, Widgets, PrintSupport, Network, DBus, Test) and speech
  qt6-base-dev qt6-base-dev-tools qt6-speech-dev libgl-dev
  # storage, hashing, tests, benchmarks
  libsqlite3-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev
  # style, lint, fuzzing (libFuzzer ships with clang's runtime)
  clang-format clang-tidy clang libclang-rt-14-dev
  # a display for the demo on a machine without one, screenshots, fonts
  xvfb xauth x11-utils imagemagick fonts-dejavu-core
  # the letters' PDFs read back as text and turned into images by the tests
  poppler-utils
  # the tunnel program
  openssh-client
  # a private session bus for the screen-reader flag tests
  dbus-daemon
  # the accessibility suite: the AT-SPI bus and registry, Debian's python3 with pyatspi,
  # a window manager so that each window takes the keyboard as on a desktop
  at-spi2-core gir1.2-atspi-2.0 python3-pyatspi openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
