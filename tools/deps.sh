#!/usr/bin/env bash
# deps.sh [build|test] - makes sure the Debian packages needed to build and
# run tav (build, the default) or also to test it (test) are installed;
# installs the missing ones when run as root.
set -euo pipefail

# What building, running and installing need. Add new packages here.
BUILD_PACKAGES=(
  g++
  make
  cmake
  pkg-config
  libedit-dev
  # the screen window, the speaker, the font and the saved pictures
  libsdl2-dev
  libfreetype-dev
  libpng-dev
  # the archives linked in besides those three (see CMakeLists.txt)
  libncurses-dev
  libbsd-dev
  libmd-dev
  zlib1g-dev
  libbrotli-dev
  fonts-misaki
)

# What the tests, the fuzzers and the benchmark need besides.
TEST_PACKAGES=(
  libgtest-dev
  # the window test's own probe of the X display
  libx11-dev
  libxfixes-dev
  # tools the device tests drive: terminals, recorded sound, a MIDI player, a display
  python3
  sox
  timidity
  xvfb
  xdotool
  # the fuzz targets
  clang
  libclang-rt-14-dev
  # the XLT benchmark's peer
  sqlite3
)

case "${1:-build}" in
  build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  test) PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: deps.sh [build|test]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps.sh: dpkg-query not found; not checking packages (need: ${PACKAGES[*]})" >&2
  exit 0
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  # "ii" (wanted install, installed) is the only state that means usable
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  if [[ "${status:0:2}" != "ii" ]]; then
    missing+=("$pkg")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "deps.sh: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "deps.sh: missing packages: ${missing[*]}" >&2
  echo "install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
