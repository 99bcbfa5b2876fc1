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

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --window) window=1; shift ;;
    --scene) scene="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    --beside) beside="$2"; shift 2 ;;
    *) echo "fontglide_cpu.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done

[ -x "$sszek" ] || { echo "fontglide_cpu.sh: no sszek at $sszek; build it or pass --sszek PATH" >&2; exit 1; }
[ -z "$beside" ] || [ -x "$beside" ] || { echo "fontglide_cpu.sh: no sszek at $beside; build it or fix --beside PATH" >&2; exit 1; }
# shellcheck source=scripts/common.sh
. "$here/scripts/common.sh"
ensure_packages xvfb "${BENCH_PACKAGES[@]}"
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
work="$(mktemp -d)"
trap 'bench_end_all; rm -rf "$work"' EXIT

clock_ticks=$(getconf CLK_TCK)
# CPU seconds (user + system) a running process has used.
cpu_of() {
  # Fields after the command name, which is in parentheses and may hold blanks.
  local rest
  rest="$(sed 's/^.*) //' "/proc/$1/stat")"
  set -- $rest
  # utime and stime are fields 14 and 15 of the whole line, 12 and 13 here.
  echo "scale=3; (${12} + ${13}) / $clock_ticks" | bc
}

xvfb_start "$size"
display_a="$xvfb_display" xvfb_a="$xvfb_pid"
xvfb_start "$size"
display_b="$xvfb_display" xvfb_b="$xvfb_pid"
if [ -n "$beside" ]; then
  xvfb_start "$size"
  display_c="$xvfb_display" xvfb_c="$xvfb_pid"
fi

if [ "$window" = 1 ]; then mode=(--window="$size"); else mode=(); fi
show=()
[ "$scene" = all ] || show+=(--scene "$scene")
[ -z "$seed" ] || show+=(--seed "$seed")
DISPLAY="$display_a" "$sszek" "${mode[@]}" "${show[@]}" >"$work/sszek.log" 2>&1 &
sszek_pid=$!
bench_track "$sszek_pid"
beside_pid=
if [ -n "$beside" ]; then
  DISPLAY="$display_c" "$beside" "${mode[@]}" "${show[@]}" >"$work/beside.log" 2>&1 &
  beside_pid=$!
  bench_track "$beside_pid"
fi
DISPLAY="$display_b" "$fontglide" -root >"$work/fontglide.log" 2>&1 &
fontglide_pid=$!
bench_track "$fontglide_pid"

sleep "$seconds"
for p in $sszek_pid $fontglide_pid $beside_pid; do
  kill -0 "$p" 2>/dev/null || { echo "fontglide_cpu.sh: process $p ended early:" >&2; cat "$work"/*.log >&2; exit 1; }
done

a=$(cpu_of $sszek_pid)
b=$(cpu_of $fontglide_pid)
xa=$(cpu_of "$xvfb_a")
xb=$(cpu_of "$xvfb_b")
echo "wall seconds:          $seconds at $size$([ "$window" = 1 ] && echo ' (window)' || echo ' (full screen)')"
echo "sszek ${show[*]:-(whole show)} CPU s: $a   (its Xvfb: $xa)"
echo "fontglide -root CPU s: $b   (its Xvfb: $xb)"
echo "ratio sszek/fontglide: $(echo "scale=3; $a / $b" | bc)"
if [ -n "$beside" ]; then
  c=$(cpu_of "$beside_pid")
  echo "beside ($beside) CPU s: $c   (its Xvfb: $(cpu_of "$xvfb_c"))"
  echo "ratio beside/fontglide: $(echo "scale=3; $c / $b" | bc)"
fi
