#!/usr/bin/env bash
# The X server's memory while a program starts: sszek (and, to compare builds,
# a second sszek) beside xscreensaver's fontglide, each on a private Xvfb of
# the same size, started in turn in the same run.
#
#   bench/server_memory.sh [--size WxH] [--runs N] [--seconds S] [--sszek PATH] [--before PATH]
#
# For each start: the Xvfb's resident memory just before (before), its peak
# from then on (peak, VmHWM), what it holds once the program has played for S
# seconds (steady, default 3), and for how long from the exec it held more
# than half a screen of pixels above `before` (held): a temporary copy of the
# screen shows as a peak a screen above `before` that is gone again quickly.
# Medians of N runs (default 5), in MiB and ms. Needs Xvfb (xvfb) and
# fontglide (xscreensaver-data-extra, which scripts/common.sh lists among
# BENCH_PACKAGES and this script installs when it is missing).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
size=7680x4320
runs=5
seconds=3
sszek="$here/build/bin/sszek"
before=
fontglide=/usr/libexec/xscreensaver/fontglide
# shellcheck source=bench/background.sh
. "$here/bench/background.sh"

bench_options "--runs:runs --before:before" "$@"
bench_need_sszek "$sszek" ${before:+"$before"}
bench_install "$here"
trap bench_end_all EXIT

width="${size%x*}" height="${size#*x}"
screen_kib=$((width * height * 4 / 1024))

# A field of /proc/PID/status in KiB.
status_kib() {
  local key value rest
  while read -r key value rest; do
    if [ "$key" = "$2:" ]; then
      echo "$value"
      return
    fi
  done <"/proc/$1/status"
  echo 0
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# One start of PROGRAM... on the Xvfb $1 (pid $2): prints "before peak steady held".
measure() {
  local display="$1" server="$2"; shift 2
  local base peak steady start t rss above=0 since=0 held=0 pid
  sleep 0.3
  base=$(status_kib "$server" VmRSS)
  # From here on VmHWM is the peak of this start alone.
  echo 5 >"/proc/$server/clear_refs"
  start=$(now_us)
  DISPLAY="$display" "$@" >/dev/null 2>&1 &
  pid=$!
  local end=$((start + seconds * 1000000))
  while t=$(now_us) && [ "$t" -lt "$end" ]; do
    rss=$(status_kib "$server" VmRSS)
    if [ $((rss - base)) -gt $((screen_kib / 2)) ]; then
      [ "$above" = 1 ] || since=$t
      above=1
    elif [ "$above" = 1 ]; then
      held=$((held + t - since))
      above=0
    fi
  done
  [ "$above" = 1 ] && held=$((held + t - since))
  peak=$(status_kib "$server" VmHWM)
  steady=$(status_kib "$server" VmRSS)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$((base / 1024)) $((peak / 1024)) $((steady / 1024)) $((held / 1000))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

names=() displays=() servers=() commands=()
add() {
  names+=("$1")
  displays+=("$xvfb_display")
  servers+=("$xvfb_pid")
  shift
  commands+=("$*")
}
# No reset when a program's connection closes: every start finds the server
# as the last one left it.
if [ -n "$before" ]; then
  xvfb_start "$size" -noreset
  add before "$before"
fi
xvfb_start "$size" -noreset
add sszek "$sszek"
# fontglide's black shows on a white root.
xvfb_start "$size" -wr -noreset
add fontglide "$fontglide" -root

results="$(mktemp)"
trap 'bench_end_all; rm -f "$results"' EXIT
for ((run = 0; run < runs; run++)); do
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086  # the command's words
    echo "${names[$i]} $(measure "${displays[$i]}" "${servers[$i]}" ${commands[$i]})" >>"$results"
  done
done

echo "X server memory at $size (a screen is $((screen_kib / 1024)) MiB), medians of $runs starts, $seconds s each:"
for name in "${names[@]}"; do
  col() { awk -v n="$name" -v c="$1" '$1 == n { print $c }' "$results" | median; }
  b=$(col 2) p=$(col 3) s=$(col 4) h=$(col 5)
  printf '%-10s before %5d MiB  peak %5d  steady %5d  peak above steady %5d  held %5d ms  runs (peak):%s\n' \
    "$name" "$b" "$p" "$s" "$((p - s))" "$h" "$(awk -v n="$name" '$1 == n { printf " %d", $3 }' "$results")"
done
