#!/usr/bin/env bash
# The Windows saver end to end, under Wine on an Xvfb screen of its own: the
# show covers the screen, input ends it, one show at a time, the About box,
# the preview inside a window the test made (ending when that window or its
# program goes), and recordings that match the Linux build's frame for
# frame, in their times and in their pixels.
# Usage: e2e_under_wine.sh WINDOWS_BIN LINUX_BIN   (WINEPREFIX set by the caller)
set -uo pipefail

WIN_BIN="$1"
LINUX_BIN="$2"
: "${WINEPREFIX:?the caller names the Wine prefix}"
export WINEDEBUG=-all

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own.
for n in $(seq 91 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
    export DISPLAY=":$n"
    break
  fi
  XVFB_PID=""
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no Xvfb display could be started"; exit 1; }

cd "$WIN_BIN" || exit 1
pixel() { import -window root png:- 2>/dev/null | convert - -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
# Waits for a process for at most $2 tenths of a second; sets status to its
# exit status, or to "running".
wait_for() {
  local pid="$1" tenths="$2"
  for _ in $(seq 1 "$tenths"); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return
    fi
    sleep 0.1
  done
  status=running
}
# Starts /s (or the switch $2) and waits, at most $1 tenths of a second
# (default 10 s), until it covers the screen in dark blue; sets pid, and took
# to the tenths of a second that took (or "never").
start_show() {
  wine sszek.scr "${2:-/s}" >/dev/null 2>&1 &
  pid=$!
  local start now
  start=$(date +%s%N)
  for took in $(seq 1 "${1:-100}"); do
    if [ "$(pixel 5 5)" = "srgb(0,0,64)" ] && [ "$(pixel 795 595)" = "srgb(0,0,64)" ]; then
      # Taking a screenshot costs time of its own: count the clock, not the tries.
      now=$(date +%s%N)
      took=$(( (now - start + 99999999) / 100000000 ))
      return
    fi
    sleep 0.1
  done
  took=never
}
end_show() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
# Waits, at most 5 s by the clock, until the show's window holds the X input
# focus (the keys go where it is; with no window manager Wine gives it as the
# window takes the foreground); sets focused to the milliseconds that took
# after the screen was covered, or to "never". After the About box Wine may
# keep the X focus on a window of its own and still pass the keys on, so a
# focus not seen is noted, and the key that follows must end the show all
# the same.
wait_for_focus() {
  local start now
  start=$(date +%s%N)
  while :; do
    now=$(date +%s%N)
    focused=$(((now - start) / 1000000))
    [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = SCRNSAVE:ZEK ] && return
    [ "$focused" -lt 5000 ] || break
    sleep 0.1
  done
  focused=never
}
# A key, once the show's window holds the focus; sets status as wait_for does.
key_once_focused() {
  wait_for_focus
  [ "$focused" != never ] || echo "note: $1: the X input focus was not on the show's window within 5 s; the key goes anyway"
  xdotool key a
  wait_for "$pid" 50
}

# Wine's first show on a new prefix and display builds its font and X caches
# (seconds, once, more on a busy machine); a first show warms them, so the
# timing below is the saver's.
# On a brand-new prefix Wine sometimes never maps that very first window at
# all (seen on fresh machines; the next start covers the screen in well under
# a second), so the warm-up only warms: the saver is held to its times below.
start_show 900
[ "$took" != never ] || echo "note: the warm-up /s did not cover the screen; Wine's first start on this prefix"
xdotool key a
wait_for "$pid" 100
[ "$status" = running ] && end_show "$pid"

# /s covers the screen in RGB(0,0,64) within 2 s, and a move of one pixel ends
# it. A machine busy with other work may hold up one start; two in a row
# taking longer is the saver's fault.
start_show
if [ "$took" = never ] || [ "$took" -gt 20 ]; then
  echo "note: the first timed /s took ${took} tenths of a second; once more"
  end_show "$pid"
  start_show
fi
if [ "$took" != never ] && [ "$took" -le 20 ]; then pass "/s covered the screen in RGB(0,0,64) after ${took}00 ms"
else fail "/s did not cover the screen in RGB(0,0,64) within 2 s ($took)"; fi
# Where the pointer rests is read before the window shows, so the first move
# once it covers the screen ends it.
xdotool mousemove_relative 1 0
wait_for "$pid" 50
[ "$status" = 0 ] && pass "a move of one pixel ended the show with status 0" ||
  { fail "a move of one pixel: $status"; end_show "$pid"; }

# So does a move made the very moment the window is mapped, before the test
# could see it cover the screen: it is not taken for where the pointer rests.
# Where that moment falls in the saver's own start differs from run to run,
# hence a few starts.
missed=""
for start in 1 2 3 4 5; do
  wine sszek.scr /s >/dev/null 2>&1 &
  pid=$!
  # The move goes the moment the window is seen, or at 60 s by the clock.
  deadline=$(($(date +%s) + 60))
  until xdotool search --onlyvisible --name '^SCRNSAVE:ZEK$' >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.01
  done
  xdotool mousemove_relative 1 0
  wait_for "$pid" 50
  [ "$status" = 0 ] || { missed="$missed $start ($status)"; end_show "$pid"; }
done
[ -z "$missed" ] && pass "a move of one pixel as the window appeared ended each of 5 shows with status 0" ||
  fail "a move of one pixel as the window appeared did not end the show, start(s):$missed"

# A key ends it.
start_show
key_once_focused "a key"
[ "$status" = 0 ] && pass "a key ended the show with status 0 (its window had the focus ${focused} ms after it covered the screen)" ||
  { fail "a key: $status"; end_show "$pid"; }

# A second /s ends at once and leaves the first alone.
start_show
wine sszek.scr /s >/dev/null 2>&1 &
second=$!
wait_for "$second" 50
if [ "$status" = 0 ] && kill -0 "$pid" 2>/dev/null && [ "$(pixel 400 5)" = "srgb(0,0,64)" ]; then
  pass "a second /s ended at once with status 0 and the first show goes on"
else
  fail "a second /s: status $status, first show $(kill -0 "$pid" 2>/dev/null && echo running || echo gone)"
  end_show "$second"
fi
xdotool key a
wait_for "$pid" 50
[ "$status" = 0 ] || { fail "the first show did not end on a key after the second ($status)"; end_show "$pid"; }

# /c opens the About box, titled SCRNSAVE:ZEK; OK closes it.
wine sszek.scr /c >/dev/null 2>&1 &
pid=$!
box=""
for _ in $(seq 1 50); do
  box="$(xdotool search --name '^SCRNSAVE:ZEK$' 2>/dev/null | head -n 1)"
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -n "$box" ]; then
  pass "/c opened a window titled SCRNSAVE:ZEK"
  xdotool key --window "$box" Return 2>/dev/null
  wait_for "$pid" 50
  [ "$status" = 0 ] && pass "OK closed the About box, status 0" || { fail "the About box did not close ($status)"; end_show "$pid"; }
else
  fail "/c opened no window titled SCRNSAVE:ZEK"
  end_show "$pid"
fi

# The letter counts as written: /C is any other argument, which runs the saver.
start_show 100 /C
if [ "$took" != never ]; then
  pass "/C covered the screen in RGB(0,0,64), as the saver, not the About box"
  key_once_focused "/C"
  [ "$status" = 0 ] || { fail "/C: the show did not end on a key ($status)"; end_show "$pid"; }
else
  fail "/C did not cover the screen in RGB(0,0,64) within 10 s: it did not run the saver"
  end_show "$pid"
fi

# /p HWND: the show as a child of the test's window, ending when the window
# goes away: destroyed by its program, left behind by a program that ends
# without destroying it, or by one that is killed. The preview is to end
# within a second; the deadline leaves room for a busy machine, the time is
# shown.
for how in destroy exit kill; do
  host_ending=$how
  [ "$how" = kill ] && host_ending=stay
  wine preview_host.exe 4 "$host_ending" >"$WORK/host.txt" 2>/dev/null &
  host=$!
  for _ in $(seq 1 50); do
    [ -s "$WORK/host.txt" ] && break
    sleep 0.1
  done
  tr -d '\r' <"$WORK/host.txt" >"$WORK/host.lines"
  read -r hwnd _ _ width height <"$WORK/host.lines"
  wine sszek.scr /p "$hwnd" >/dev/null 2>&1 &
  pid=$!
  if [ "$how" = kill ]; then
    # Killed once it has listed the preview's window in its own.
    for _ in $(seq 1 100); do
      grep -q '^child' "$WORK/host.txt" && break
      sleep 0.1
    done
    kill -KILL "$host"
  fi
  wait "$host" 2>/dev/null
  gone=$(date +%s%N)
  tr -d '\r' <"$WORK/host.txt" >"$WORK/host.lines"
  wait_for "$pid" 30
  ended=$(( ($(date +%s%N) - gone) / 1000000 ))
  if grep -qx "child SSZEK.ScreenSaver ${width}x${height} visible" "$WORK/host.lines"; then
    pass "/p $hwnd drew in a child window filling the test's ${width}x${height} window ($how)"
  else
    fail "/p $hwnd ($how): the test's window held $(grep child "$WORK/host.lines" || echo 'no child window')"
  fi
  case "$how" in
    destroy) what="its window was destroyed" ;;
    exit) what="the program holding its window ended without destroying it" ;;
    kill) what="the program holding its window was killed" ;;
  esac
  [ "$status" = 0 ] && pass "the preview ended with status 0 ${ended} ms after $what" ||
    { fail "the preview did not end within 3 s after $what ($status)"; end_show "$pid"; }
done

# The same recording on both builds: the same frame times, the same aphorisms.
args=(--seed 5 --start-time 2024-05-01T23:58:30 --duration 300 --size 640x480)
"$LINUX_BIN/sszek" --record "$WORK/linux" "${args[@]}" >/dev/null 2>&1
wine sszek.scr --record "$(winepath -w "$WORK/windows" 2>/dev/null)" "${args[@]}" >/dev/null 2>&1
linux_frames="$(ls "$WORK/linux" 2>/dev/null)"
windows_frames="$(ls "$WORK/windows" 2>/dev/null)"
if [ -n "$linux_frames" ] && [ "$linux_frames" = "$windows_frames" ]; then
  pass "a recording of 300 s has the same $(echo "$linux_frames" | wc -l) frame times on both builds"
else
  fail "the recordings' frame times differ: $(diff <(echo "$linux_frames") <(echo "$windows_frames") | head -n 4 | tr '\n' ' ')"
fi
# The frames' pixels, decoded by ImageMagick (not our own reader): a show of
# the figures, which has no text (each system draws glyphs its own way), at
# 1920x1080. The two drawings of a thick pen's end may differ by a row of
# pixels; a fault in either compressor would spoil a whole band or the file.
args=(--seed 5 --start-time 2021-03-01T10:00:00 --duration 30 --size 1920x1080 --scene 2)
"$LINUX_BIN/sszek" --record "$WORK/linux-1080" "${args[@]}" >/dev/null 2>&1
wine sszek.scr --record "$(winepath -w "$WORK/windows-1080" 2>/dev/null)" "${args[@]}" >/dev/null 2>&1
frames=0 same=0 worst=0 bad=""
for f in "$WORK"/linux-1080/*.png; do
  name="$(basename "$f")"
  frames=$((frames + 1))
  differing="$(compare -metric AE "$f" "$WORK/windows-1080/$name" null: 2>&1)"
  case "$differing" in
    0) same=$((same + 1)) ;;
    '' | *[!0-9]*) bad="$bad $name (${differing:0:80})" ;;
    *) [ "$differing" -gt "$worst" ] && worst="$differing"
       # 0.01 % of the frame's pixels
       [ "$differing" -gt 207 ] && bad="$bad $name ($differing pixels differ)" ;;
  esac
done
bytes() { local total=0 n=0 f; for f in "$1"/*.png; do total=$((total + $(stat -c %s "$f"))); n=$((n + 1)); done; echo $((total / (n > 0 ? n : 1))); }
if [ "$frames" -gt 10 ] && [ -z "$bad" ] && [ "$(ls "$WORK/windows-1080" | wc -l)" = "$frames" ]; then
  pass "the $frames frames of 1920x1080 decode to the same pixels on both builds ($same identical, at most $worst" \
    "pixels of a pen's end apart; $(bytes "$WORK/windows-1080") bytes a frame on Windows, $(bytes "$WORK/linux-1080") on Linux)"
else
  fail "the 1920x1080 frames of the two builds differ ($frames frames):${bad:- a different number of frames}"
fi
if [ "$(wine zek.exe --seed 5 -n 500 2>/dev/null)" = "$("$LINUX_BIN/zek" --seed 5 -n 500)" ]; then
  pass "zek.exe and zek print the same 500 aphorisms from seed 5"
else
  fail "zek.exe and zek print different aphorisms from seed 5"
fi

[ "$failures" -eq 0 ] && echo "all end-to-end checks passed" || echo "$failures end-to-end checks failed"
[ "$failures" -eq 0 ]
