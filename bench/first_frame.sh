#!/usr/bin/env bash
# Time from exec to the first frame: sszek (and, to compare builds, a second
# sszek) beside xscreensaver's fontglide painting its background, each on a
# private Xvfb of the same size, started in turn in the same run.
#
#   bench/first_frame.sh [--size WxH] [--runs N] [--sszek PATH] [--before PATH] [--without-snapshot] [--floor]
#
# --without-snapshot adds sszek started with a one-pixel --desktop picture:
# it takes no picture of the screen before covering it, which shows what
# that picture costs the start beside what everything else does.
#
# --floor adds bench_copy_then_cover, the least a saver that keeps the
# desktop can do (the server copies the root, then one window of the colour
# is mapped), and the same without the copy: the floor under sszek's start
# on this server, beside fontglide's, which keeps nothing.
#
# sszek's first frame is its dark-blue surface over the whole screen;
# fontglide's is its black background (its Xvfb shows a white root, so the
# black is its own). Needs a build with -DBUILD_TESTING=ON, and installs
# what it misses of Xvfb and fontglide (BENCH_PACKAGES in scripts/common.sh).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
size=1920x1080
runs=15
sszek="$here/build/bin/sszek"
before=
without=0
floor=0
fontglide=/usr/libexec/xscreensaver/fontglide

while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --sszek) sszek="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --without-snapshot) without=1; shift ;;
    --floor) floor=1; shift ;;
    *) echo "first_frame.sh: unknown argument '$1'; see the comment at the top of $0" >&2; exit 2 ;;
  esac
done

tool="$(dirname "$sszek")/bench_first_frame"
[ -x "$sszek" ] || { echo "first_frame.sh: no sszek at $sszek; build it or pass --sszek PATH" >&2; exit 1; }
[ -x "$tool" ] || { echo "first_frame.sh: no $tool; build with -DBUILD_TESTING=ON" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "first_frame.sh: no sszek at $before" >&2; exit 1; }
# shellcheck source=scripts/common.sh
. "$here/scripts/common.sh"
ensure_packages xvfb "${BENCH_PACKAGES[@]}"
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"
work="$(mktemp -d)"
trap 'bench_end_all; rm -rf "$work"' EXIT

args=(--runs "$runs")
if [ -n "$before" ]; then
  xvfb_start "$size"
  args+=(before "$xvfb_display" 000040 "$before" ';')
fi
xvfb_start "$size"
args+=(sszek "$xvfb_display" 000040 "$sszek" ';')
if [ "$without" = 1 ]; then
  # A black pixel, as a PNG file.
  echo 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNgYGAAAAAEAAH2FzhVAAAAAElFTkSuQmCC' |
    base64 -d >"$work/pixel.png"
  xvfb_start "$size"
  args+=(no-snapshot "$xvfb_display" 000040 "$sszek" --desktop "$work/pixel.png" ';')
fi
if [ "$floor" = 1 ]; then
  copier="$(dirname "$sszek")/bench_copy_then_cover"
  [ -x "$copier" ] || { echo "first_frame.sh: no $copier; build with -DBUILD_TESTING=ON" >&2; exit 1; }
  xvfb_start "$size"
  args+=(copy+cover "$xvfb_display" 000040 "$copier" ';')
  xvfb_start "$size"
  args+=(cover-only "$xvfb_display" 000040 "$copier" --no-copy ';')
fi
xvfb_start "$size" -wr
args+=(fontglide "$xvfb_display" 000000 "$fontglide" -root ';')
"$tool" "${args[@]}"
