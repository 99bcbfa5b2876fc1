#!/usr/bin/env bash
# CPU of the whole show on a headless sway with only Wayland against the same
# show (the same seed) on a private Xvfb of the same size, both in the same
# run over the same wall time: utime + stime from /proc/PID/stat, counted
# from 2 s after start so that start-up is left out, with each one's
# threads and peak memory. The goal: Wayland within twice X.
#
#   bench/wayland_cpu.sh [--seconds N] [--size WxH] [--seed N] [--sszek PATH]
#
# Needs sway and xvfb.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
seconds=300
size=1920x1080
seed=1
sszek="$here/build/bin/sszek"

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    *) echo "wayland_cpu.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done
[ -x "$sszek" ] || { echo "wayland_cpu.sh: no sszek at $sszek; build it or pass --sszek PATH" >&2; exit 1; }
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
trap bench_end_all EXIT

sway_start "$size"
xvfb_start "$size"
# shellcheck disable=SC2086  # sway_env is NAME=VALUE words
env -u DISPLAY $sway_env "$sszek" --seed "$seed" &
on_sway=$!
bench_track "$on_sway"
env -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" "$sszek" --seed "$seed" &
on_x=$!
bench_track "$on_x"

ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
field() { awk -v f="$2" '$1 == f ":" { print $2 }' "/proc/$1/status"; }
sleep 2
s0=$(ticks "$on_sway") x0=$(ticks "$on_x")
sleep "$seconds"
s1=$(ticks "$on_sway") x1=$(ticks "$on_x")
hz=$(getconf CLK_TCK)
for p in "sway $on_sway $s0 $s1" "X $on_x $x0 $x1"; do
  # shellcheck disable=SC2086
  set -- $p
  awk -v n="$1" -v d=$(($4 - $3)) -v hz="$hz" -v s="$seconds" -v th="$(field "$2" Threads)" \
    -v hwm="$(field "$2" VmHWM)" 'BEGIN {
    printf "%-5s CPU %.2f s over %d s = %.3f %% of one core; %d threads; VmHWM %d kB\n",
           n, d / hz, s, 100 * d / hz / s, th, hwm }'
done
awk -v s=$((s1 - s0)) -v x=$((x1 - x0)) 'BEGIN {
  if (x > 0) printf "sway / X: %.2f (goal: at most 2)\n", s / x; else print "sway / X: X used no measurable CPU" }'
