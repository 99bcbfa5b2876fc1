#!/bin/bash
# Recording speed side by side: the same 600 virtual seconds of the whole show
# recorded as PNG frames by a reference sszek and by this checkout's, at
# 640x480 and 1920x1080, in one run; virtual seconds per real second (goals:
# at least 200 and 40), frames and bytes written, and whether both wrote the
# same frames with the same pixels.
#
#   bench/record_speed.sh REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [ROUNDS]
#   (defaults: the build/ folder of this checkout, 600, 3; the best round counts)
set -euo pipefail
reference=${1:?"usage: $0 REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [ROUNDS]"}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${3:-600}
rounds=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
record() {  # program size folder -> best real seconds
  local best=
  for _ in $(seq "$rounds"); do
    rm -rf "$3"
    local t0 t1
    t0=$(date +%s%N)
    "$1" --record "$3" --duration "$seconds" --size "$2" --seed 1 --start-time 2021-03-01T10:00:00
    t1=$(date +%s%N)
    local s=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
  done
  echo "$best"
}
for size in 640x480 1920x1080; do
  for who in reference this; do
    program=$reference
    [ "$who" = this ] && program=$build/bin/sszek
    ms=$(record "$program" "$size" "$work/$who")
    echo "$size $who: $(awk -v s="$seconds" -v ms="$ms" 'BEGIN { printf "%.0f virtual s per s (%.2f s)", s * 1000 / ms, ms / 1000 }'),"\
      "$(ls "$work/$who" | wc -l) frames, $(du -sb "$work/$who" | cut -f1) bytes"
  done
  echo "$size same frames: $("$build/bin/bench_compare_frames" "$work/reference" "$work/this" || true)"
done
