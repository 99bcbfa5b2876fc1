#!/bin/sh
# The form runtime, the shell and the scenes are plain C++: what a system or a
# drawing library needs lives in the folder named for it, and nothing else
# there names it. Prints every line that breaks this, and fails if any does.
# Usage: rooms_check.sh SAVER_DIR
set -u
saver="${1:?usage: rooms_check.sh SAVER_DIR}"
cd "$saver" || exit 2
status=0
sources() {
  find runtime shell scenes main.cpp -type f \( -name '*.cpp' -o -name '*.h' \) | sort
}
if [ -z "$(sources)" ]; then
  echo "sszek: no sources of the runtime, shell or scenes under $saver; give the saver/ folder of the tree"
  exit 2
fi
# allowed FILE ROOM...: whether FILE lies in one of the rooms.
allowed() {
  file="$1"
  shift
  for room in "$@"; do
    case "$file" in "$room"/*) return 0 ;; esac
  done
  return 1
}
# forbid WHAT PATTERN ROOM...: PATTERN (an extended regular expression) may
# stand only in the rooms named.
forbid() {
  what="$1" pattern="$2"
  shift 2
  for f in $(sources); do
    allowed "$f" "$@" && continue
    if hits=$(grep -nE "$pattern" "$f"); then
      echo "$hits" | sed "s|^|$f:|; s|\$|   <- $what|"
      status=1
    fi
  done
}
# No test on the operating system anywhere: CMake picks the room's files.
forbid "a test on the operating system" '(ifdef|ifndef|defined[ (]*)[ (]*(_WIN32|_WIN64|__MINGW32__|__linux__|__unix__|__APPLE__)'
forbid "an X header outside the platform" '#[[:space:]]*include[[:space:]]*[<"]X11/'
forbid "a Wayland header outside the platform" '#[[:space:]]*include[[:space:]]*[<"][^">]*wayland-'
forbid "a Windows header outside the Windows rooms" \
  '#[[:space:]]*include[[:space:]]*[<"](windows|wincodec|winuser|wingdi|io|objbase)\.h' \
  runtime/windows runtime/gdi shell/windows
forbid "the Win32 back end outside the Windows rooms" '#[[:space:]]*include[[:space:]]*"platform/win32/' shell/windows
forbid "Cairo or Pango outside the runtime's Cairo room" \
  '#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?(cairo|pango)|cairo_[a-z_]+\(|pango\(\)' runtime/cairo
forbid "the GDI canvas outside the Windows rooms" '#[[:space:]]*include[[:space:]]*"runtime/gdi/' runtime/gdi runtime/windows
if [ "$status" -ne 0 ]; then
  echo "sszek: the lines above put a system's or a drawing library's code in the shared runtime, shell or scenes;" \
    "move it behind an interface into the folder of its system (posix/, windows/) or library (cairo/, gdi/)"
fi
exit "$status"
