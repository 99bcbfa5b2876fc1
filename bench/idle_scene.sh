#!/bin/sh
# For comparison with bench_idle's quiet stretch: sszek's CPU over 60 s of a
# slow scene (by default 6, the clock, one step a second) on a private Xvfb,
# counted from 1 s after start so that start-up is left out.
#   bench/idle_scene.sh BUILD_DIR [WIDTHxHEIGHT] [SCENE] [SECONDS]
set -eu
build=${1:?usage: bench/idle_scene.sh BUILD_DIR [WIDTHxHEIGHT] [SCENE] [SECONDS]}
size=${2:-1920x1080}
scene=${3:-6}
seconds=${4:-60}
# shellcheck source=bench/background.sh
. "$(dirname "$0")/background.sh"
saver=''
trap '[ -n "$saver" ] && kill "$saver" 2>/dev/null; bench_end_all' EXIT
xvfb_start "$size"
DISPLAY="$xvfb_display" "$build/bin/sszek" --scene "$scene" &
saver=$!
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$saver/stat"; }
sleep 1
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$saver/status")
hz=$(getconf CLK_TCK)
kill -TERM "$saver"
wait "$saver" && status=0 || status=$?
saver=
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v sc="$scene" -v hwm="$hwm" -v st="$status" 'BEGIN {
  printf "scene %s: CPU %.2f s over %d s = %.3f %% of one core; VmHWM %d kB; exit %d on SIGTERM\n",
         sc, d / hz, s, 100 * d / hz / s, hwm, st }'
