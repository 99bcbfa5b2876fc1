# Shared by the scripts: Debian packages, the build, the tests, and telling
# the user what is going on while they wait.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SSZEK_BUILD_DIR:-$ROOT/build}"
JOBS="${SSZEK_JOBS:-$(nproc)}"

# What building and running the programs needs.
RUN_PACKAGES=(build-essential cmake pkg-config libcairo2-dev libpango1.0-dev zlib1g-dev
  libx11-dev libxrandr-dev libxinerama-dev libwayland-dev wayland-protocols fonts-ipafont-mincho)
# What cross-building the Windows programs needs: the MinGW-w64 compiler and
# its zlib (linked in statically), this machine's own compiler for the tool
# that writes the icon, GoogleTest's sources for the tests and nsis for the
# installer.
WINDOWS_PACKAGES=(cmake make g++ g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest nsis)
# What the tests and benchmarks need besides: the X server with the fonts of
# its message boxes, the tools that drive and photograph it, the host, and
# groff for the manual pages; locales builds the Japanese locales the clock
# is tested in; headless sway (swaybg its background, grim its screenshots,
# wtype its keys, wayland-info what it offers) and weston are the
# compositors of sessions with only Wayland; Xephyr nested in Xvfb gives
# monitors side by side, and Xwayland under a headless sway RandR outputs
# that change; util-linux's setpriv starts xscreensaver as nobody for a test
# run as root, clang-format-14 checks the style, and XFixes (libxfixes-dev)
# tells the end-to-end tests whether the pointer is hidden.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libxfixes-dev groff-base xvfb xfonts-base xdotool imagemagick locales x11-utils
  x11-xserver-utils xscreensaver ffmpeg weston xserver-xephyr sway swaybg grim wtype wayland-utils xwayland
  desktop-file-utils util-linux clang-format-14)
# What only the benchmark scripts in bench/ need besides: fontglide, the
# hack the saver is measured against. They install it when it is missing.
BENCH_PACKAGES=(xscreensaver-data-extra)

say() { echo "sszek: $*" >&2; }

# "12 s" or "3 min 5 s" since the epoch second $1.
since() {
  local s=$(($(date +%s) - $1))
  if [ "$s" -lt 60 ]; then echo "$s s"; else echo "$((s / 60)) min $((s % 60)) s"; fi
}

# A command for a hint, as the user can run it: as root, through sudo when
# there is one (a new Debian has none).
as_root_hint() {
  if [ "$(id -u)" -eq 0 ]; then echo "$*"
  elif command -v sudo >/dev/null 2>&1; then echo "sudo $*"
  else echo "$* (as root, e.g. after su -)"
  fi
}

# Runs a command with its output into LOG while a status line is printed
# every few seconds (when it changed, and at least every half minute), made
# by the function STATUS from the log so far. The command's exit status.
# Usage: with_progress LOG STATUS COMMAND...
with_progress() {
  local log="$1" status="$2"; shift 2
  local start; start=$(date +%s)
  (
    last="" shown=$(date +%s)
    # Ends with the script too, even when it is interrupted.
    while sleep 5 && kill -0 $$ 2>/dev/null; do
      line="$("$status" "$log" 2>/dev/null || true)"
      t=$(date +%s)
      if [ -n "$line" ] && { [ "$line" != "$last" ] || [ $((t - shown)) -ge 30 ]; }; then
        say "  $line ($(since "$start"))"
        last="$line" shown=$t
      fi
    done
  ) &
  local monitor=$!
  local rc=0
  "$@" >"$log" 2>&1 || rc=$?
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  return "$rc"
}

# The tail of a log after a failure, and where the rest is.
show_tail() {
  local log="$1" lines="${2:-40}"
  echo "---- last $lines lines of $log ----" >&2
  tail -n "$lines" "$log" >&2
  echo "----" >&2
}

apt_status() {
  awk '/newly installed/ { total = $3 }
       /^Get:/ && total { got++ } /^Unpacking / { unpacked++ } /^Setting up / { set++ }
       END {
         if (!total) { print "reading the package lists"; exit }
         if (got > total) got = total
         if (!unpacked) { printf "downloading: %d of %d packages\n", got, total; exit }
         # Some packages are unpacked twice (a newer copy over an older).
         if (unpacked > total) unpacked = total
         if (set > total) set = total
         printf "%d of %d packages unpacked, %d set up\n", unpacked, total, set
       }' "$1"
}

# Installs whatever of the given Debian packages is missing; quick when none is.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    else
      say "missing Debian packages: ${missing[*]}"
      say "install them, then run this again: $(as_root_hint apt-get install "${missing[*]}")"
      exit 1
    fi
  fi
  local log; log="$(mktemp "${TMPDIR:-/tmp}/sszek-apt.XXXXXX")"
  local start; start=$(date +%s)
  say "installing ${#missing[@]} Debian packages and what they need (a minute or two on a new machine): ${missing[*]}"
  if ! with_progress "$log" apt_status "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      sh -c 'apt-get update -q && apt-get install -y -q --no-install-recommends "$@"' apt "${missing[@]}"; then
    show_tail "$log"
    say "apt-get could not install the packages; the lines above say why (the network or /etc/apt/sources.list?)."
    say "fix that, or install them yourself: $(as_root_hint apt-get install "${missing[*]}"), then run this again"
    exit 1
  fi
  rm -f "$log"
  say "installed the packages in $(since "$start")"
}

# The Debian packages that provide what a failed configure log misses.
missing_packages() {
  local log="$1" module
  {
    grep -q 'No CMAKE_CXX_COMPILER could be found\|No CMAKE_C_COMPILER could be found' "$log" && echo build-essential
    grep -q 'Could NOT find PkgConfig' "$log" && echo pkg-config
    grep -q 'GoogleTest\|Could NOT find GTest' "$log" && echo libgtest-dev
    grep -q 'Google Benchmark\|provided by "benchmark"' "$log" && echo libbenchmark-dev
    grep -q 'Could NOT find X11' "$log" && echo libx11-dev
    grep -q 'install libxrandr-dev and libxinerama-dev' "$log" && echo libxrandr-dev libxinerama-dev
    grep -q 'install libxfixes-dev' "$log" && echo libxfixes-dev
    grep -q 'Could NOT find ZLIB' "$log" && echo zlib1g-dev
    sed -n "s/.*No package '\([^']*\)' found.*/\1/p; s/.*Package '\([^']*\)'.* not found.*/\1/p" "$log" |
      while read -r module; do
        case "$module" in
          pangocairo | pangoft2 | pango) echo libpango1.0-dev ;;
          cairo) echo libcairo2-dev ;;
          fontconfig) echo libfontconfig-dev ;;
          libpng*) echo libpng-dev ;;
          x11) echo libx11-dev ;;
        esac
      done
  } | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//'
}

# The furthest make got: with several targets each one counts from 0 again.
build_status() {
  local percent
  percent="$(grep -o '^\[ *[0-9]*%\]' "$1" | tr -dc '0-9\n' | sort -n | tail -n 1)"
  [ -n "$percent" ] && echo "$percent% built"
}

# Configures (again only when the options changed) and builds incrementally;
# quick when nothing changed.
# Usage: build_tree DIR WHAT ESTIMATE [CMAKE_OPTION...] [-- TARGET...]
# WHAT names the build in messages ("the programs"), ESTIMATE is how long it
# takes from nothing ("about a minute").
build_tree() {
  local dir="$1" what="$2" estimate="$3"; shift 3
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  local stamp="$dir/sszek-options.txt" wanted="${options[*]}" configured=
  if [ ! -f "$dir/CMakeCache.txt" ] || { [ ${#options[@]} -gt 0 ] && [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; }; then
    mkdir -p "$dir"
    if ! cmake -S "$ROOT" -B "$dir" "${options[@]}" >"$dir/configure.log" 2>&1; then
      show_tail "$dir/configure.log" 25
      rm -f "$dir/CMakeCache.txt" "$stamp"
      local packages; packages="$(missing_packages "$dir/configure.log")"
      if [ -n "$packages" ]; then
        say "configuring failed because packages are missing: $packages"
        say "install them, then run this again: $(as_root_hint apt-get install "$packages")"
      else
        say "configuring failed; the lines above say why (the whole log: $dir/configure.log)"
      fi
      exit 1
    fi
    [ ${#options[@]} -gt 0 ] && echo "$wanted" >"$stamp"
    configured=1
  fi
  local log="$dir/build.log" target_args=()
  [ ${#targets[@]} -gt 0 ] && target_args=(--target "${targets[@]}")
  local start; start=$(date +%s)
  [ -f "$log" ] && [ -z "$configured" ] && estimate="only what changed"
  say "building $what in ${dir#"$ROOT"/}/ with $JOBS jobs ($estimate)"
  if ! with_progress "$log" build_status cmake --build "$dir" -j"$JOBS" "${target_args[@]}"; then
    grep -m 1 -B 2 -A 12 '^[^ ]*:[0-9]*:[0-9]*: error:' "$log" >&2 || true
    show_tail "$log" 20
    say "building $what failed; the first error is above (the whole log: $log)"
    exit 1
  fi
  say "built $what in $(since "$start")"
}

ctest_status() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#/ {
         split($1, count, "/"); done = count[1]; total = count[2]
         name = $4
         delete running[name]
         if ($0 ~ /\*\*\*|Not Run/) failed++
       }
       /^ +Start +[0-9]+: / { running[$3] = 1 }
       END {
         if (!total) exit
         line = done " of " total " tests done"
         if (failed) line = line ", " failed " failed"
         n = 0; for (r in running) { if (!n) first = r; n++ }
         if (n == 1) line = line "; running " first
         print line
       }' "$1"
}

# Fails when a test did not run: one that ctest skipped or did not start,
# or a test program that passed but skipped some of its cases (what
# GoogleTest prints for them is in the JUnit file, which holds every test's
# output). A test that cannot run here lacks something scripts/test should
# have installed.
fail_on_skipped_tests() {
  local dir="$1" log="$2" junit="$3" what="$4" skipped
  skipped="$(sed -n '/^The following tests did not run:/,/^$/p' "$log")"
  if [ -z "$skipped" ] && [ -f "$junit" ]; then
    skipped="$(grep -o '\[  SKIPPED \] [A-Za-z_][A-Za-z0-9_./]*' "$junit" | sort -u || true)"
  fi
  [ -z "$skipped" ] && return 0
  echo "$skipped" >&2
  say "$what: the tests above did not run, which counts as a failure; install what their output names"
  say "(scripts/common.sh's package lists should have it) and run them again with their output:"
  say "ctest --test-dir ${dir#"$ROOT"/} --output-on-failure -R 'NAME'"
  return 1
}

# Runs ctest in DIR with a progress line instead of a line per test; on a
# failure shows the output of each failed test and how to run it alone. A
# test that was skipped or did not run fails the run as well.
# CTEST_JOBS, if set, is how many tests run at once (else $JOBS).
# Usage: run_ctest DIR WHAT ESTIMATE [CTEST_OPTION...]
run_ctest() {
  local dir="$1" what="$2" estimate="$3"; shift 3
  local log="$dir/ctest.log" junit="$dir/ctest-junit.xml" start; start=$(date +%s)
  say "running $what ($estimate)"
  rm -f "$junit"
  if with_progress "$log" ctest_status ctest --test-dir "$dir" --output-on-failure -j"${CTEST_JOBS:-$JOBS}" \
      --output-junit "$junit" --test-output-size-passed 10000000 "$@"; then
    fail_on_skipped_tests "$dir" "$log" "$junit" "$what" || return 1
    say "$(grep -m 1 'tests passed' "$log" || echo "$what passed") in $(since "$start")"
    return 0
  fi
  # Each failed test's own output: from its result line to the next result.
  awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 ~ /\*\*\*|Not Run/) }
       /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ { if (show) print "----"; show = 0 }
       show' "$log" | tail -n 150 >&2
  sed -n '/tests passed/,$p' "$log" >&2
  say "$what failed (the whole log: $log)"
  say "run one again with its output: ctest --test-dir ${dir#"$ROOT"/} --output-on-failure -R 'NAME'"
  return 1
}
