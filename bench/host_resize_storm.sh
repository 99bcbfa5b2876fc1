#!/bin/sh
# Runs bench_host_resize_storm against sszek on a private 1024x768 Xvfb.
#   bench/host_resize_storm.sh BUILD_DIR [--count N] [--spread-ms MS] [SSZEK]
set -eu
build=${1:?usage: bench/host_resize_storm.sh BUILD_DIR [--count N] [--spread-ms MS] [SSZEK]}
shift
# shellcheck source=bench/background.sh
. "$(dirname "$0")/background.sh"
trap bench_end_all EXIT
xvfb_start 1024x768
DISPLAY="$xvfb_display" "$build/bin/bench_host_resize_storm" "$@"
