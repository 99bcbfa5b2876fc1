#!/bin/bash
# How long `sszek --root` takes to end after SIGTERM, in each scene: a private
# Xvfb, the hack drawing into its root window, SIGTERM a while into the
# scene, the time until it has exited (and its exit status).
#
#   bench/hosting_sigterm.sh [BUILD_DIR] [ROUNDS]   (defaults: the build/ folder of this checkout, 3)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
rounds=${2:-3}
# shellcheck source=bench/background.sh
. "$(dirname "$0")/background.sh"
xvfb_start 1920x1080 -noreset
trap bench_end_all EXIT
export DISPLAY=$xvfb_display
worst=0
for scene in 1 2 3 4 5 6 99; do
  for r in $(seq "$rounds"); do
    "$build/bin/sszek" --root --scene "$scene" &
    pid=$!
    # Into the scene: it starts 5 s in; vary the moment within it.
    sleep "$(( 5 + r )).$(( RANDOM % 10 ))"
    t0=$(date +%s%N)
    kill -TERM $pid
    set +e; wait $pid; status=$?; set -e
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    [ $ms -gt $worst ] && worst=$ms
    echo "scene $scene round $r: ended ${ms} ms after SIGTERM, status $status"
  done
done
echo "worst: ${worst} ms"
