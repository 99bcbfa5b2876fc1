# Shared by scripts/run and scripts/test: Debian packages and the build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SSZEK_BUILD_DIR:-$ROOT/build}"

BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libcairo2-dev libpango1.0-dev
  libx11-dev fonts-ipafont-mincho)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick x11-utils x11-xserver-utils xscreensaver
  xscreensaver-data-extra ffmpeg)

say() { echo "sszek: $*" >&2; }

# Installs whatever of the given Debian packages is missing; quick when none is.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      SUDO=sudo
    else
      say "missing Debian packages: ${missing[*]}"
      say "install them as root, then run this again: sudo apt-get install ${missing[*]}"
      exit 1
    fi
  fi
  say "installing ${missing[*]}"
  ${SUDO:-} env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  ${SUDO:-} env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures once and builds incrementally; quick when nothing changed.
# Usage: build_tree DIR [CMAKE_OPTION...] [-- TARGET...]
build_tree() {
  local dir="$1"; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    mkdir -p "$dir"
    if ! cmake -S "$ROOT" -B "$dir" "${options[@]}" >"$dir/configure.log" 2>&1; then
      cat "$dir/configure.log" >&2
      rm -f "$dir/CMakeCache.txt"
      say "configuring the build failed; the messages above say why"
      exit 1
    fi
  fi
  local log="$dir/build.log"
  local target_args=()
  [ ${#targets[@]} -gt 0 ] && target_args=(--target "${targets[@]}")
  if ! cmake --build "$dir" -j"$(nproc)" "${target_args[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    say "the build failed; the messages above say why"
    exit 1
  fi
}
