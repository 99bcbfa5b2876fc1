#!/usr/bin/env bash
# Installs sszek-setup.exe silently under Wine and removes it again through
# the uninstall entry, as Apps & features would, checking the files, the
# entry and the user's screen saver (which one, and whether one is on) each
# time.
# Usage: installer_test.sh BINDIR VERSION (in the build's own WINEPREFIX)
set -euo pipefail

bin="$1" version="$2"
: "${WINEPREFIX:?installer test: set WINEPREFIX to the Wine prefix of the build}"
export WINEDEBUG="${WINEDEBUG:--all}"
setup="$bin/sszek-setup.exe"
drive="$WINEPREFIX/drive_c"
sys="$drive/windows/system32"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SSZEK'
desktop_key='HKCU\Control Panel\Desktop'
user_key='HKCU\Software\SSZEK'
ours='C:\windows\system32\sszek.scr'
# Another saver the user had before; it must exist to be given back.
other='C:\windows\system32\sszektest.scr'
has_scr=0
[ -f "$bin/sszek.scr" ] && has_scr=1

fail() {
  echo "installer test: $*" >&2
  exit 1
}

# `wine reg query ARGS`: status 1 only when the key or value is absent. Any
# other failure (Wine not starting under load) would read as "absent", so it
# is tried again and then fails the test.
reg_query() {
  local out status tries=0 err; err="$(mktemp)"
  while :; do
    status=0
    out="$(LC_ALL=C wine reg query "$@" 2>"$err")" || status=$?
    if [ $status -eq 0 ]; then rm -f "$err"; printf '%s\n' "$out"; return 0; fi
    # reg prints this on its standard output.
    if printf '%s\n' "$out" | cat - "$err" | grep -q 'Unable to find'; then rm -f "$err"; return 1; fi
    tries=$((tries + 1))
    if [ $tries -ge 5 ]; then
      echo "installer test: wine reg query $* failed with status $status: $(printf '%s\n' "$out" | cat - "$err" | tr -d '\r' | grep . | head -n 1)" >&2
      rm -f "$err"
      exit 3
    fi
    sleep 1
  done
}
# "=VALUE" of a registry value, nothing when it is absent.
value() {
  local out
  out="$(reg_query "$1" /v "$2")" || [ $? -eq 1 ] || fail "cannot read $1 $2"
  printf '%s\n' "$out" | tr -d '\r' |
    awk -v name="$2" 'BEGIN { FS = "    " } tolower($2) == tolower(name) { print "=" $4 }'
}
key_exists() {
  local status=0
  reg_query "$@" >/dev/null || status=$?
  [ $status -le 1 ] || fail "cannot read $1"
  return $status
}
set_saver() {
  if [ "$1" = "-" ]; then
    wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  else
    wine reg add "$desktop_key" /v SCRNSAVE.EXE /d "$1" /f >/dev/null
  fi
}
# ScreenSaveActive: a value, or "-" for none at all.
set_active() {
  if [ "$1" = "-" ]; then
    wine reg delete "$desktop_key" /v ScreenSaveActive /f >/dev/null 2>&1 || true
  else
    wine reg add "$desktop_key" /v ScreenSaveActive /d "$1" /f >/dev/null
  fi
}
expect_active() {
  if [ "$1" = "-" ]; then expect_value "$desktop_key" ScreenSaveActive ""
  else expect_value "$desktop_key" ScreenSaveActive "=$1"; fi
}
shown() { if [ -n "$1" ]; then echo "'${1#=}'"; else echo "absent"; fi; }
expect_value() {
  local got; got="$(value "$1" "$2")"
  [ "$got" = "$3" ] || fail "$1 $2 is $(shown "$got"), expected $(shown "$3")"
}
expect_saver() {
  if [ "$1" = "-" ]; then expect_value "$desktop_key" SCRNSAVE.EXE ""
  else expect_value "$desktop_key" SCRNSAVE.EXE "=$1"; fi
}
# A Windows path in the prefix as a Unix path.
unix_path() {
  local p="${1#[Cc]:\\}"
  echo "$drive/${p//\\//}"
}

# The prefix is shared with the other tests: leave its desktop as it was.
saved_saver="$(value "$desktop_key" SCRNSAVE.EXE)"
saved_active="$(value "$desktop_key" ScreenSaveActive)"
restore() {
  rm -f "$(unix_path "$other")"
  if [ -n "$saved_saver" ]; then set_saver "${saved_saver#=}"; else set_saver -; fi
  if [ -n "$saved_active" ]; then set_active "${saved_active#=}"; else set_active -; fi
}
trap restore EXIT
: >"$(unix_path "$other")"

[ -f "$setup" ] || fail "$setup is missing; build it with scripts/windows"

check_installed() {
  local dir="$1" win_dir="$2" f size=0
  local files=(zekdll2.dll) name
  [ $has_scr -eq 1 ] && files+=(sszek.scr)
  for f in "${files[@]}"; do
    cmp -s "$bin/$f" "$sys/$f" || fail "$f is not in the 64-bit system folder as built"
    [ ! -e "$drive/windows/syswow64/$f" ] || fail "$f went into the 32-bit system folder"
    size=$((size + $(stat -c %s "$bin/$f")))
  done
  for f in zek.exe zekdll2.dll; do
    cmp -s "$bin/$f" "$dir/$f" || fail "$f is not in $win_dir as built"
    size=$((size + $(stat -c %s "$bin/$f")))
  done
  [ -f "$dir/uninstall.exe" ] || fail "no uninstall.exe in $win_dir"
  # The installed command finds its library beside it.
  name="$(wine "$dir/zek.exe" --seed 0 | tr -d '\r')"
  [ "$name" = "感謝とは、偉大なる睡眠である。" ] || fail "the installed zek.exe printed '$name'"

  expect_value "$uninstall_key" DisplayName "=SSZEK"
  expect_value "$uninstall_key" DisplayVersion "=$version"
  expect_value "$uninstall_key" Publisher "=the SSZEK developers"
  expect_value "$uninstall_key" InstallLocation "=$win_dir"
  expect_value "$uninstall_key" UninstallString "=\"$win_dir\\uninstall.exe\""
  expect_value "$uninstall_key" QuietUninstallString "=\"$win_dir\\uninstall.exe\" /S"
  if [ $has_scr -eq 1 ]; then
    expect_value "$uninstall_key" DisplayIcon "=$ours,0"
  else
    expect_value "$uninstall_key" DisplayIcon "=$win_dir\\uninstall.exe,0"
  fi
  expect_value "$uninstall_key" NoModify "=0x1"
  expect_value "$uninstall_key" NoRepair "=0x1"
  # In KB; every file may round up.
  local estimated; estimated="$(value "$uninstall_key" EstimatedSize)"
  estimated=$((${estimated#=}))
  [ "$estimated" -ge $((size / 1024)) ] && [ "$estimated" -le $((size / 1024 + ${#files[@]} + 2)) ] ||
    fail "EstimatedSize is $estimated KB for $((size / 1024)) KB of files"
  ! key_exists "$uninstall_key" /reg:32 || fail "the uninstall entry is in the 32-bit registry"
}

uninstall() {
  # As Apps & features runs it: the quiet command line of the entry.
  local line path args
  line="$(value "$uninstall_key" QuietUninstallString)"
  line="${line#=}"
  [[ "$line" =~ ^\"([^\"]+)\"(.*)$ ]] || fail "QuietUninstallString '$line' is not a quoted program"
  path="${BASH_REMATCH[1]}" args="${BASH_REMATCH[2]}"
  # shellcheck disable=SC2086 # the entry's arguments, split as Windows would
  wine "$path" $args || fail "the uninstaller failed"
  # The uninstaller runs on from a copy of itself in %TEMP% after the command
  # returns: wait until that copy has exited, not merely until the entry has
  # gone, so that nothing of it still runs when the next step reads or writes
  # the user's settings.
  local tries=0
  while key_exists "$uninstall_key" || uninstaller_running; do
    tries=$((tries + 1))
    [ $tries -le 240 ] || fail "the uninstaller did not finish within two minutes"
    sleep 0.5
  done
}
# Whether the uninstaller's temporary copy runs in this prefix (Wine shows a
# program's Windows command line; other prefixes may run one too).
uninstaller_running() {
  local p
  for p in $(pgrep -f '\\~nsu[^\\]*\.tmp\\Un[^\\]*\.exe' || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

check_removed() {
  local dir="$1" win_dir="$2" f
  for f in sszek.scr zekdll2.dll; do
    [ ! -e "$sys/$f" ] || fail "the uninstaller left $f in the system folder"
  done
  [ ! -e "$dir" ] || fail "the uninstaller left $win_dir: $(ls "$dir")"
  ! key_exists "$user_key" || fail "the uninstaller left $user_key"
}

# One install and uninstall: the saver and ScreenSaveActive before, the
# installer's switches, the saver after the install, the one the user picks
# then (or "" for none), the saver and ScreenSaveActive after the uninstall,
# and how many times it is installed; "-" is no saver, or no value, at all.
round() {
  local before="$1" active_before="$2" switches="$3" installed="$4" picked="$5" after="$6" active_after="$7"
  local installs="${8:-1}"
  local win_dir='C:\Program Files\SSZEK'
  [[ "$switches" =~ /D=(.*)$ ]] && win_dir="${BASH_REMATCH[1]}"
  local dir; dir="$(unix_path "$win_dir")"
  echo "installer test: before $before (ScreenSaveActive $active_before), sszek-setup.exe /S $switches"
  set_saver "$before"
  set_active "$active_before"
  local i
  for ((i = 0; i < installs; i++)); do
    # shellcheck disable=SC2086
    wine "$setup" /S $switches || fail "sszek-setup.exe /S $switches failed with status $?"
  done
  check_installed "$dir" "$win_dir"
  expect_saver "$installed"
  if [ "$installed" = "$ours" ]; then
    expect_active 1
  else
    expect_active "$active_before"
  fi
  if [ -n "$picked" ]; then set_saver "$picked"; fi
  uninstall
  check_removed "$dir" "$win_dir"
  expect_saver "$after"
  expect_active "$active_after"
}

if [ $has_scr -eq 1 ]; then
  # The saver before comes back, and whether one was on, also after a second
  # install over the first.
  round "$other" 0 "" "$ours" "" "$other" 0 2
  # None before, none after; no ScreenSaveActive before, none after.
  round - - "" "$ours" "" - -
  round - 1 "" "$ours" "" - 1
  # Picked by the user since, another saver stays, and on as it is now.
  round - 0 "" "$ours" "$other" "$other" 1
  # Left alone when asked, in a folder of the user's.
  round "$other" 0 '/SETCURRENT=no /D=C:\sszek test' "$other" "" "$other" 0
else
  echo "installer test: no sszek.scr built; the installer holds the library and zek.exe only"
  round "$other" 0 '/D=C:\sszek test' "$other" "" "$other" 0
  round - - "" - "" - -
fi

# A bad switch installs nothing and says so in its status.
set +e
wine "$setup" /S /SETCURRENT=maybe
status=$?
set -e
[ $status -eq 2 ] || fail "sszek-setup.exe /S /SETCURRENT=maybe ended with status $status, expected 2"
! key_exists "$uninstall_key" || fail "sszek-setup.exe /S /SETCURRENT=maybe installed"
echo "installer test: passed"
