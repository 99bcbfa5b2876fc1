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
tmp=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill "$saver" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "idle_scene.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$tmp/display") "$build/bin/sszek" --scene "$scene" &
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
