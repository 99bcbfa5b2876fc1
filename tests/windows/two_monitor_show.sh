#!/usr/bin/env bash
# sszek.scr /s on two monitors side by side (run it through
# on_two_monitors.sh): both are covered, each plays a show of its own, and the
# strip below the smaller one, which no monitor shows, keeps the background.
# Usage: two_monitor_show.sh WINE SSZEK_SCR
set -uo pipefail
WINE="$1" SCR="$2"
SHOT="$(mktemp --suffix=.png)"
trap 'rm -f "$SHOT"' EXIT

shoot() { import -window root "$SHOT" 2>/dev/null; }
colours() { convert "$SHOT" -crop "$1" +repage -format %k info: 2>/dev/null; }
colour() { convert "$SHOT" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
covered() { [ "$(colour 5 5)" = "srgb(0,0,64)" ] && [ "$(colour 3195 5)" = "srgb(0,0,64)" ]; }

# Waits at most $1 tenths of a second until the show covers both monitors.
start_show() {
  "$WINE" "$SCR" /s --seed 7 >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 "$1"); do
    shoot && covered && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# A new prefix sometimes never maps its very first window: one more start.
if ! start_show 600; then
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  start_show 600 || { echo "FAIL: /s did not cover both monitors within a minute"; exit 1; }
fi
echo "PASS: /s covers both monitors"

left=0 right=0 strip_ok=1
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the show ended by itself"; exit 1; }
  shoot || continue
  [ "$(colours 1280x56+1920+1024)" = 1 ] && [ "$(colour 2500 1070)" = "srgb(0,0,64)" ] || strip_ok=0
  [ "$(colours 1920x1080+0+0)" -gt 1 ] 2>/dev/null && left=1
  [ "$(colours 1280x1024+1920+0)" -gt 1 ] 2>/dev/null && right=1
  [ "$left$right" = 11 ] && break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
status=0
[ "$left$right" = 11 ] && echo "PASS: each monitor plays a scene" ||
  { echo "FAIL: scenes on the left $left, on the right $right"; status=1; }
[ "$strip_ok" = 1 ] && echo "PASS: nothing is drawn where no monitor is" ||
  { echo "FAIL: the strip below the smaller monitor was drawn on"; status=1; }
exit "$status"
