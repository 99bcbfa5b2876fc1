#!/bin/bash
# Makes the README's pictures from the build: one still per scene and a short
# animation, all recorded by `sszek --record` on its virtual clock, so they
# come out the same every time.
#
#   docs/make_stills.sh [BUILD_DIR]   (default: the build/ folder of this checkout)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
sszek=$build/bin/sszek
docs=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=2021-03-01T18:42:00

# scene number, name, time of the still in ms
stills=(
  "1 terminal 10500"
  "2 figures 6500"
  "3 scroll-aphorism 9000"
  "4 fade-aphorism 8000"
  "5 shrink-aphorism 6500"
  "6 clock 6500"
  "99 work-pledge 9000"
)
for s in "${stills[@]}"; do
  read -r n name at <<<"$s"
  "$sszek" --record "$work/$n" --scene "$n" --seed 7 --start-time "$start" \
    --duration "$(( at / 1000 + 1 ))" --desktop "$docs/desktop.png"
  # The frame on the screen at that moment: the last one written before it.
  frame=$(ls "$work/$n" | sort | awk -v at="$at" '{ t = substr($0, 1, 8) + 0; if (t <= at) f = $0 } END { print f }')
  cp "$work/$n/$frame" "$docs/scene-$n-$name.png"
  echo "scene $n at $at ms: docs/scene-$n-$name.png"
done

# The animation: the first scenes of one show as it runs, at half size.
"$sszek" --record "$docs/sszek.gif" --seed 7 --start-time "$start" --duration 32 --rate 5 --size 320x240 \
  --desktop "$docs/desktop.png"
echo "animation: docs/sszek.gif"
