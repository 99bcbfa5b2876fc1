#!/usr/bin/env bash
# The Windows build's whole show under Wine beside the Linux build, in the
# same run: each full screen on an Xvfb of its own at 1920x1080 with the same
# seed. Prints the time from start to the first frame on the screen, and the
# CPU over the run as a share of one core (from /proc/<pid>/stat; for Wine
# the program's own process and, apart, the Wine server's).
#
#   bench/windows_show_cpu.sh [seconds]     (default 60; needs scripts/test-windows run once)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
LINUX_SSZEK="$ROOT/build/bin/sszek"
WIN_BIN="$ROOT/build-windows/bin"
export WINEPREFIX="$ROOT/build-windows/wineprefix" WINEDEBUG=-all
SIZE=1920x1080

die() { echo "windows_show_cpu: $*" >&2; exit 1; }
[ -x "$LINUX_SSZEK" ] || die "no $LINUX_SSZEK; run scripts/test first"
[ -f "$WIN_BIN/sszek.scr" ] && [ -f "$WINEPREFIX/system.reg" ] || die "no Windows build or prefix; run scripts/test-windows first"

# shellcheck source=bench/background.sh
. "$ROOT/bench/background.sh"
trap bench_end_all EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
now() { date +%s.%N; }
first_frame() {  # display start-time: seconds until the show's dark blue is on the screen
    local display="$1" start="$2"
    for _ in $(seq 1 400); do
        [ "$(DISPLAY="$display" import -window root png:- 2>/dev/null |
            convert - -format '%[pixel:p{5,5}]' info: 2>/dev/null)" = "srgb(0,0,64)" ] && break
        sleep 0.05
    done
    echo "$(now) - $start" | bc
}

xvfb_start "$SIZE"
linux_display="$xvfb_display"
xvfb_start "$SIZE"
wine_display="$xvfb_display"
wineserver -p >/dev/null 2>&1 || true
DISPLAY="$wine_display" wine wineboot >/dev/null 2>&1 </dev/null || true
server="$(for p in $(pgrep -x wineserver64 || pgrep -x wineserver); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"; done | head -n 1)"

t0="$(now)"
DISPLAY="$linux_display" "$LINUX_SSZEK" --seed 1 >/dev/null 2>&1 &
linux_pid=$!
bench_track "$linux_pid"
linux_first="$(first_frame "$linux_display" "$t0")"

t1="$(now)"
(cd "$WIN_BIN" && DISPLAY="$wine_display" exec wine sszek.scr --seed 1) >/dev/null 2>&1 &
wine_pid=$!
bench_track "$wine_pid"
wine_first="$(first_frame "$wine_display" "$t1")"

hz="$(getconf CLK_TCK)"
l0="$(ticks "$linux_pid")" w0="$(ticks "$wine_pid")" s0="$( [ -n "$server" ] && ticks "$server" || echo 0)"
start="$(now)"
sleep "$SECONDS_TO_RUN"
l1="$(ticks "$linux_pid")" w1="$(ticks "$wine_pid")" s1="$( [ -n "$server" ] && ticks "$server" || echo 0)"
elapsed="$(echo "$(now) - $start" | bc)"
pct() { echo "scale=1; 100 * ($2 - $1) / $hz / $elapsed" | bc; }
printf 'start to first frame: Linux %.2f s, Windows under Wine %.2f s\n' "$linux_first" "$wine_first"
printf 'CPU over %.0f s of the show at %s: Linux sszek %s%%, sszek.scr under Wine %s%% (+ Wine server %s%%)\n' \
    "$elapsed" "$SIZE" "$(pct "$l0" "$l1")" "$(pct "$w0" "$w1")" "$(pct "$s0" "$s1")"
wineserver -k >/dev/null 2>&1 || true
