#!/usr/bin/env bash
# Whole-process CPU time of `sszek --scene 3` (or the whole show, --scene all)
# beside xscreensaver's
# `fontglide -root`, each on its own private Xvfb, both over the same wall
# time. Reads utime + stime from /proc/<pid>/stat at the end of the run.
# With --beside, a second sszek (another build, say the one before a change)
# plays the same show on a third Xvfb in the same run, so both are compared
# with the same fontglide.
#
#   bench/fontglide_cpu.sh [--seconds N] [--size WxH] [--window] [--scene N|all] [--seed N] [--sszek PATH]
#                          [--beside PATH]
#
# Installs what it misses of Xvfb and fontglide (BENCH_PACKAGES in
# scripts/common.sh).
set -euo pipefail

seconds=60
size=1920x1080
window=0
scene=3
seed=
here="$(cd "$(dirname "$0")/.." && pwd)"
sszek="${SSZEK:-$here/build/bin/sszek}"
beside=
fontglide=/usr/libexec/xscreensaver/fontglide
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"

bench_options "--window:window=1 --scene:scene --seed:seed --beside:beside" "$@"
bench_need_sszek "$sszek" ${beside:+"$beside"}
bench_install "$here"
trap bench_end_all EXIT

if [ "$window" = 1 ]; then mode=(--window="$size"); else mode=(); fi
show=()
[ "$scene" = all ] || show+=(--scene "$scene")
[ -z "$seed" ] || show+=(--seed "$seed")
bench_play sszek "$size" "$sszek" "${mode[@]}" "${show[@]}"
bench_play fontglide "$size" "$fontglide" -root
[ -z "$beside" ] || bench_play beside "$size" "$beside" "${mode[@]}" "${show[@]}"
bench_played "$seconds"

clock_ticks=$(getconf CLK_TCK)
seconds_of() { echo "scale=3; $1 / $clock_ticks" | bc; }
read -r a xa <<<"$(bench_cpu sszek)"
read -r b xb <<<"$(bench_cpu fontglide)"
a=$(seconds_of "$a") xa=$(seconds_of "$xa") b=$(seconds_of "$b") xb=$(seconds_of "$xb")
echo "wall seconds:          $seconds at $size$([ "$window" = 1 ] && echo ' (window)' || echo ' (full screen)')"
echo "sszek ${show[*]:-(whole show)} CPU s: $a   (its Xvfb: $xa)"
echo "fontglide -root CPU s: $b   (its Xvfb: $xb)"
echo "ratio sszek/fontglide: $(echo "scale=3; $a / $b" | bc)"
if [ -n "$beside" ]; then
  read -r c xc <<<"$(bench_cpu beside)"
  c=$(seconds_of "$c")
  echo "beside ($beside) CPU s: $c   (its Xvfb: $(seconds_of "$xc"))"
  echo "ratio beside/fontglide: $(echo "scale=3; $c / $b" | bc)"
fi
