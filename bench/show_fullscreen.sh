#!/usr/bin/env bash
# Whole-process cost of the full-screen show: CPU (share of one core, from
# /proc/<pid>/stat) and peak resident memory (VmHWM) of sszek at 1920x1080
# under Xvfb with a fixed seed, side by side with xscreensaver's fontglide
# -root on a second Xvfb in the same run, so both see the same machine load.
#
#   bench/show_fullscreen.sh [path/to/sszek] [seconds]     (default: build/bin/sszek, 600)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SSZEK="${1:-$ROOT/build/bin/sszek}"
SECONDS_TO_RUN="${2:-600}"
SEED="${SSZEK_BENCH_SEED:-1}"
FONTGLIDE="${FONTGLIDE:-/usr/libexec/xscreensaver/fontglide}"
SIZE=1920x1080

die() { echo "show_fullscreen: $*" >&2; exit 1; }
[ -x "$SSZEK" ] || die "no sszek at $SSZEK; build it first (cmake --build build) or pass its path"
# shellcheck source=scripts/common.sh
. "$ROOT/scripts/common.sh"
ensure_packages xvfb "${BENCH_PACKAGES[@]}"
[ -x "$FONTGLIDE" ] || die "no fontglide at $FONTGLIDE; install xscreensaver-data-extra or set FONTGLIDE"

# shellcheck source=bench/background.sh
. "$ROOT/bench/background.sh"
trap bench_end_all EXIT

ticks() {  # utime + stime of a process, in clock ticks
    # Fields after the command name, which is in parentheses and may hold blanks.
    local rest
    rest="$(sed 's/^.*) //' "/proc/$1/stat")"
    awk '{ print $12 + $13 }' <<<"$rest"
}
hwm_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

xvfb_start "$SIZE"
d1="$xvfb_display"
xvfb_start "$SIZE"
d2="$xvfb_display"

start="$(date +%s.%N)"
DISPLAY="$d1" "$SSZEK" --seed "$SEED" &
saver=$!
bench_track "$saver"
DISPLAY="$d2" "$FONTGLIDE" -root &
glide=$!
bench_track "$glide"

sleep "$SECONDS_TO_RUN"
for p in "$saver" "$glide"; do
    kill -0 "$p" 2>/dev/null || die "process $p ended early; the measurement is void"
done
end="$(date +%s.%N)"
t_saver="$(ticks "$saver")"; h_saver="$(hwm_kib "$saver")"
t_glide="$(ticks "$glide")"; h_glide="$(hwm_kib "$glide")"
hz="$(getconf CLK_TCK)"

report() {
    awk -v name="$1" -v t="$2" -v hz="$hz" -v s="$start" -v e="$end" -v h="$3" 'BEGIN {
        wall = e - s
        printf "%-10s cpu %7.2f s over %6.1f s wall = %6.3f %% of one core   peak RSS %7.1f MB\n",
               name, t / hz, wall, 100 * t / hz / wall, h / 1024 }'
}
echo "screen $SIZE, seed $SEED, $SECONDS_TO_RUN s"
report sszek "$t_saver" "$h_saver"
report fontglide "$t_glide" "$h_glide"
