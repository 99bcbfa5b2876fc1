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
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"

bench_options "--scenes:scenes --seed:seed --reference:reference" "$@"
bench_need_sszek "$sszek" ${reference:+"$reference"}
trap bench_end_all EXIT

for s in $scenes; do
  bench_play "this-$s" "$size" "$sszek" --scene "$s" --seed "$seed"
  [ -z "$reference" ] || bench_play "reference-$s" "$size" "$reference" --scene "$s" --seed "$seed"
done
# The first scene starts 5 s in; count from a second after that.
bench_played "$seconds" 6
hz=$(getconf CLK_TCK)
echo "scene CPU per minute at $size, $seconds s each, in one run (seed $seed):"
for name in $(bench_play_names); do
  read -r t x <<<"$(bench_cpu "$name")"
  awk -v n="$name" -v d="$t" -v xd="$x" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "  %-14s %.3f s per minute (its Xvfb %.3f s)\n", n, d / hz * 60 / s, xd / hz * 60 / s }'
done
