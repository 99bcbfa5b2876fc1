#!/bin/sh
# Runs bench_idle against sszek on a private Xvfb of the given size.
#   bench/idle_run.sh BUILD_DIR [WIDTHxHEIGHT] [bench_idle options...]
set -eu
build=${1:?usage: bench/idle_run.sh BUILD_DIR [WIDTHxHEIGHT] [options]}
shift
size=${1:-1920x1080}
[ $# -gt 0 ] && shift
# shellcheck source=bench/background.sh
. "$(dirname "$0")/background.sh"
trap bench_end_all EXIT
xvfb_start "$size"
DISPLAY="$xvfb_display" "$build/bin/bench_idle" "$@" "$build/bin/sszek"
