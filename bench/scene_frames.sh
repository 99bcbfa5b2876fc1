#!/bin/bash
# Whether this checkout draws every frame as a reference sszek does: the
# pledges (99), the shrinking aphorism (5) and the whole show, recorded as
# PNG frames with the same seed and start time by both, and compared frame
# by frame (the same frame times, and the same pixels in every frame).
# Exit status 0 when every recording matches.
#
#   bench/scene_frames.sh REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [SIZE]
#   (defaults: the build/ folder of this checkout, 120, 1920x1080)
set -euo pipefail
reference=${1:?"usage: $0 REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [SIZE]"}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${3:-120}
size=${4:-1920x1080}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for scene in 99 5 all; do
  show=()
  [ "$scene" = all ] || show=(--scene "$scene")
  for who in reference this; do
    program=$reference
    [ "$who" = this ] && program=$build/bin/sszek
    "$program" --record "$work/$who-$scene" --duration "$seconds" --size "$size" --seed 1 \
      --start-time 2021-03-01T10:00:00 "${show[@]}"
  done
  result=$("$build/bin/bench_compare_frames" "$work/reference-$scene" "$work/this-$scene") || status=1
  echo "scene $scene, $seconds s at $size: $result"
done
exit $status
