#!/usr/bin/env bash
# CPU per minute of single scenes played full screen, side by side in one
# run: each `sszek --scene N` on a private Xvfb of its own, with the same
# seed, counted from utime + stime in /proc/<pid>/stat after the first
# seconds (start-up left out). By default the pledges (99) and the shrinking
# aphorism (5) beside the scroll (3), their goal: no more than the scroll.
# With --reference the same scenes of another build (say main's) play in the
# same run, on servers of their own.
#
#   bench/scene_cpu.sh [--seconds N] [--size WxH] [--scenes "99 5 3"] [--seed N]
#                      [--sszek PATH] [--reference PATH]
#
# Needs xvfb.
set -euo pipefail

seconds=60
size=1920x1080
scenes="99 5 3"
seed=1
here="$(cd "$(dirname "$0")/.." && pwd)"
sszek="$here/build/bin/sszek"
reference=

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --scenes) scenes="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    --reference) reference="$2"; shift 2 ;;
    *) echo "scene_cpu.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done
for p in "$sszek" ${reference:+"$reference"}; do
  [ -x "$p" ] || { echo "scene_cpu.sh: no sszek at $p; build it or fix the path" >&2; exit 1; }
done
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
work="$(mktemp -d)"
trap 'bench_end_all; rm -rf "$work"' EXIT

ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

names=() pids=() servers=()
start_one() {  # name program scene
  xvfb_start "$size"
  DISPLAY="$xvfb_display" "$2" --scene "$3" --seed "$seed" >"$work/$1.log" 2>&1 &
  bench_track $!
  names+=("$1") pids+=($!) servers+=("$xvfb_pid")
}
for s in $scenes; do
  start_one "this-$s" "$sszek" "$s"
  [ -z "$reference" ] || start_one "reference-$s" "$reference" "$s"
done

# The first scene starts 5 s in; count from a second after that.
sleep 6
before=() xbefore=()
for i in "${!pids[@]}"; do before[i]=$(ticks "${pids[i]}"); xbefore[i]=$(ticks "${servers[i]}"); done
sleep "$seconds"
echo "scene CPU per minute at $size, $seconds s each, in one run (seed $seed):"
for i in "${!pids[@]}"; do
  kill -0 "${pids[i]}" 2>/dev/null || { echo "scene_cpu.sh: ${names[i]} ended early:" >&2; cat "$work/${names[i]}.log" >&2; exit 1; }
  t=$(ticks "${pids[i]}") x=$(ticks "${servers[i]}")
  awk -v n="${names[i]}" -v d=$((t - before[i])) -v xd=$((x - xbefore[i])) -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "  %-14s %.3f s per minute (its Xvfb %.3f s)\n", n, d / hz * 60 / s, xd / hz * 60 / s }'
done
