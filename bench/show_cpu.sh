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

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    --reference) reference="$2"; shift 2 ;;
    *) echo "show_cpu.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done
for p in "$sszek" ${reference:+"$reference"}; do
  [ -x "$p" ] || { echo "show_cpu.sh: no sszek at $p; build it or fix the path" >&2; exit 1; }
done
[ -x "$hacks/fontglide" ] || { echo "show_cpu.sh: no $hacks/fontglide; apt-get install xscreensaver-data-extra" >&2; exit 1; }
[ -x "$hacks/phosphor" ] || { echo "show_cpu.sh: no $hacks/phosphor; apt-get install xscreensaver-data" >&2; exit 1; }
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
work="$(mktemp -d)"
trap 'bench_end_all; rm -rf "$work"' EXIT

ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

names=() pids=() servers=()
start_one() {  # name program argument...
  local name="$1"
  shift
  xvfb_start "$size"
  DISPLAY="$xvfb_display" "$@" >"$work/$name.log" 2>&1 &
  bench_track $!
  names+=("$name") pids+=($!) servers+=("$xvfb_pid")
}
start_one sszek "$sszek" --seed "$seed"
[ -z "$reference" ] || start_one reference "$reference" --seed "$seed"
start_one fontglide "$hacks/fontglide" -root
start_one phosphor "$hacks/phosphor" -root

sleep "$seconds"
declare -A cpu
echo "whole show, $seconds s at $size, in one run (seed $seed); CPU seconds:"
for i in "${!pids[@]}"; do
  kill -0 "${pids[i]}" 2>/dev/null || { echo "show_cpu.sh: ${names[i]} ended early:" >&2; cat "$work/${names[i]}.log" >&2; exit 1; }
  cpu[${names[i]}]=$(awk -v t="$(ticks "${pids[i]}")" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')
  printf "  %-10s %6s s   (its Xvfb %s s)\n" "${names[i]}" "${cpu[${names[i]}]}" \
    "$(awk -v t="$(ticks "${servers[i]}")" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')"
done
for who in sszek ${reference:+reference}; do
  awk -v n="$who" -v s="${cpu[$who]}" -v f="${cpu[fontglide]}" -v p="${cpu[phosphor]}" 'BEGIN {
    printf "  %-10s %.3fx fontglide, %.3fx phosphor\n", n, s / f, s / p }'
done
