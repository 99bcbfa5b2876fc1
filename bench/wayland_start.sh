#!/usr/bin/env bash
# Time from exec to a covered output: sszek on a headless sway with only
# Wayland against the X back end on a private Xvfb of the same size, in the
# same run, the median of N starts each.
#
#   bench/wayland_start.sh [--size WxH] [--runs N] [--outputs N] [--sszek PATH]
#
# --outputs N gives sway N outputs of that size side by side; the start ends
# when the centre of every one shows the surface.
#
# On sway the output's centre is read with grim until it shows the dark-blue
# surface (a layer surface shows whole with its first buffer; the corners are
# checked after); each look takes grim about 20 ms, which bounds the
# figure's resolution. On X, bench_first_frame polls three pixels a fifth of
# a millisecond apart. Needs sway, grim and xvfb, and a build with
# -DBUILD_TESTING=ON.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
size=1920x1080
runs=9
outputs=1
sszek="$here/build/bin/sszek"

while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --outputs) outputs="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    *) echo "wayland_start.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done

tool="$(dirname "$sszek")/bench_first_frame"
[ -x "$sszek" ] || { echo "wayland_start.sh: no sszek at $sszek; build it or pass --sszek PATH" >&2; exit 1; }
[ -x "$tool" ] || { echo "wayland_start.sh: no $tool; build with -DBUILD_TESTING=ON" >&2; exit 1; }
command -v grim >/dev/null 2>&1 || { echo "wayland_start.sh: grim is missing; apt-get install grim" >&2; exit 1; }
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
saver=''
trap '[ -n "$saver" ] && kill "$saver" 2>/dev/null; bench_end_all' EXIT

width=${size%x*} height=${size#*x}
# shellcheck disable=SC2046  # one size word per output
sway_start $(for _ in $(seq "$outputs"); do echo "$size"; done)
xvfb_start "$size"

# The pixel at X,Y of the output as six hex digits.
pixel() {
  # shellcheck disable=SC2086  # sway_env is NAME=VALUE words
  env $sway_env grim -g "$1,$2 1x1" -t ppm - 2>/dev/null | tail -c 3 | od -An -tx1 | tr -d ' \n'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

sway_ms=()
for _ in $(seq "$runs"); do
  start=$(now_ms)
  # shellcheck disable=SC2086
  env -u DISPLAY $sway_env "$sszek" 2>/dev/null &
  saver=$!
  for k in $(seq 0 $((outputs - 1))); do
    until [ "$(pixel $((k * width + width / 2)) $((height / 2)))" = 000040 ]; do
      if ! kill -0 "$saver" 2>/dev/null || [ $(($(now_ms) - start)) -gt 10000 ]; then
        echo "wayland_start.sh: sszek showed no surface on sway's output $((k + 1)) within 10 s" >&2
        exit 1
      fi
    done
  done
  sway_ms+=($(($(now_ms) - start)))
  for corner in "0 0" "$((width - 1)) $((height - 1))"; do
    # shellcheck disable=SC2086
    [ "$(pixel $corner)" = 000040 ] || { echo "wayland_start.sh: the corner $corner is not covered" >&2; exit 1; }
  done
  kill -TERM "$saver"
  wait "$saver" || true
  saver=''
  while [ "$(pixel $((width / 2)) $((height / 2)))" = 000040 ]; do sleep 0.05; done
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'sway (grim) %s  median %6.1f ms  min %s  max %s  runs: %s\n' "$size" "$(median "${sway_ms[@]}")" \
  "$(printf '%s\n' "${sway_ms[@]}" | sort -n | head -n 1)" "$(printf '%s\n' "${sway_ms[@]}" | sort -n | tail -n 1)" \
  "${sway_ms[*]}"
"$tool" --runs "$runs" "X (Xvfb)" "$xvfb_display" 000040 "$sszek" ';'
