#!/usr/bin/env bash
# The whole show's program CPU beside xscreensaver's fontglide and phosphor,
# each full screen (-root) on a private Xvfb of its own, all in one run over
# the same wall time; CPU is utime + stime from /proc/<pid>/stat, the
# program and its X server counted apart. Goals at 1920x1080: sszek at most
# 0.06x fontglide and 0.2x phosphor; at 3840x2160 at most 0.08x and 0.25x.
# With --reference another build (say main's) plays the same show in the
# same run, on a server of its own.
#
#   bench/show_cpu.sh [--seconds N] [--size WxH] [--seed N] [--sszek PATH] [--reference PATH]
#   (defaults: 300 s, 1920x1080, seed 1, this checkout's build/bin/sszek)
#
# Needs xvfb, xscreensaver-data (phosphor) and xscreensaver-data-extra (fontglide).
set -euo pipefail

seconds=300
size=1920x1080
seed=1
here="$(cd "$(dirname "$0")/.." && pwd)"
sszek="$here/build/bin/sszek"
reference=
hacks=/usr/libexec/xscreensaver
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"

bench_options "--seed:seed --reference:reference" "$@"
bench_need_sszek "$sszek" ${reference:+"$reference"}
[ -x "$hacks/fontglide" ] || { echo "show_cpu.sh: no $hacks/fontglide; apt-get install xscreensaver-data-extra" >&2; exit 1; }
[ -x "$hacks/phosphor" ] || { echo "show_cpu.sh: no $hacks/phosphor; apt-get install xscreensaver-data" >&2; exit 1; }
trap bench_end_all EXIT

bench_play sszek "$size" "$sszek" --seed "$seed"
[ -z "$reference" ] || bench_play reference "$size" "$reference" --seed "$seed"
bench_play fontglide "$size" "$hacks/fontglide" -root
bench_play phosphor "$size" "$hacks/phosphor" -root
bench_played "$seconds"

hz=$(getconf CLK_TCK)
seconds_of() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }'; }
declare -A cpu
echo "whole show, $seconds s at $size, in one run (seed $seed); CPU seconds:"
for name in $(bench_play_names); do
  read -r t x <<<"$(bench_cpu "$name")"
  cpu[$name]=$(seconds_of "$t")
  printf "  %-10s %6s s   (its Xvfb %s s)\n" "$name" "${cpu[$name]}" "$(seconds_of "$x")"
done
for who in sszek ${reference:+reference}; do
  awk -v n="$who" -v s="${cpu[$who]}" -v f="${cpu[fontglide]}" -v p="${cpu[phosphor]}" 'BEGIN {
    printf "  %-10s %.3fx fontglide, %.3fx phosphor\n", n, s / f, s / p }'
done
