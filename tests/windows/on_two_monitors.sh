#!/usr/bin/env bash
# Runs a command under Wine on two monitors side by side, 1920x1080 and
# 1280x1024: a nested Xephyr with two Xinerama heads, inside an Xvfb of its
# own, and a Wine prefix of its own whose X11 driver is told not to use
# RandR (which on such a server knows only the first head), so that Wine
# reports the two heads as its monitors. The prefix is made when missing and
# kept for the next run; its Wine is ended afterwards.
# Usage: on_two_monitors.sh PREFIX COMMAND...   (e.g. PREFIX wine sszek.scr /s)
# Exits with the command's status; 1 when the displays cannot be had.
set -uo pipefail

PREFIX="$1"
shift
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  wineserver -k >/dev/null 2>&1
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null && wait "${PIDS[$i]}" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

for tool in Xvfb Xephyr wine wineserver; do
  command -v "$tool" >/dev/null || { echo "sszek-test: $tool is not installed (see TEST_PACKAGES in scripts/common.sh)"; exit 1; }
done

# Starts an X server that writes its display number to a file once it takes
# connections (-displayfd); sets display to ":N".
start_server() {
  local name="$1"
  shift
  "$@" -displayfd 5 -nolisten tcp -noreset 5>"$WORK/$name.number" >"$WORK/$name.log" 2>&1 &
  PIDS+=($!)
  display=""
  for _ in $(seq 1 300); do
    if grep -q . "$WORK/$name.number" 2>/dev/null; then
      display=":$(tr -dc 0-9 <"$WORK/$name.number")"
      return 0
    fi
    kill -0 "${PIDS[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "sszek-test: $name did not start: $(head -c 2000 "$WORK/$name.log")"
  exit 1
}

start_server xvfb Xvfb -screen 0 3200x1080x24
start_server xephyr env DISPLAY="$display" Xephyr +xinerama -screen 1920x1080 -screen 1280x1024
export DISPLAY="$display"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >"$WORK/wineboot.log" 2>&1 || { echo "sszek-test: no Wine prefix in $WINEPREFIX: $(tail -5 "$WORK/wineboot.log")"; exit 1; }
fi
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
# What the show needs besides, as scripts/test-windows sets its prefix:
# unmanaged windows, as no window manager runs here to confirm one has gone;
# the form's Mincho face is IPAMincho (a Unicode value name, so through a
# UTF-16 .reg file); the long time format of the Linux tests' C locale.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ 明朝"="IPAMincho"\r\n' |
  iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$WORK/mincho.reg"
wine regedit /S "$(winepath -w "$WORK/mincho.reg")" >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\International' /v sTimeFormat /t REG_SZ /d HH:mm:ss /f >/dev/null 2>&1
# Wine's desktop process reads the monitors when it starts: the one that
# started for `reg` read them with RandR still in use.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1

"$@"
