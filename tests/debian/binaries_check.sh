#!/bin/sh
# binaries_check.sh CMAKE BUILD_DIR SOURCE_DIR: installs BUILD_DIR with the
# prefix /usr into a temporary root and checks what the installed binaries
# bring with them: no SDL among the libraries any of them loads, and
# programs that export nothing of their own. A program's dynamic symbols
# may only be what its libraries reach into it for (the C++ library's
# interposable templates, copied data such as std::cout, a replaced
# operator new) and the linker's own markers; anything else is the program
# lending its insides to a module. Also that no source or build file asks
# for SDL again.
cmake="$1" build="$2" source="$3"
for tool in ldd nm c++filt; do
  command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool (apt-get install binutils libc-bin)"; exit 1; }
done
root="$(mktemp -d "${TMPDIR:-/tmp}/sszek-binaries-XXXXXX")" || exit 1
trap 'rm -rf "$root"' EXIT
if ! DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$root/install.log" 2>&1; then
  cat "$root/install.log"; exit 1
fi
status=0
binaries="$(find "$root/usr" -type f -exec sh -c '[ "$(head -c 4 "$1")" = "$(printf "\177ELF")" ] && echo "$1"' sh {} \;)"
[ -n "$binaries" ] || { echo "the install holds no binary at all"; exit 1; }
for f in $binaries; do
  name="${f#"$root"/}"
  if ! libs="$(ldd "$f" 2>&1)"; then
    echo "ldd cannot read $name: $libs"; status=1; continue
  fi
  if printf '%s\n' "$libs" | grep -qi 'libSDL'; then
    echo "$name loads SDL:"; printf '%s\n' "$libs" | grep -i 'libSDL'; status=1
  fi
  # Libraries export on purpose; the programs are in bin.
  [ "${name#usr/bin/}" = "$name" ] && continue
  # The names the libraries it loads define or refer to.
  printf '%s\n' "$libs" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p' | while read -r lib; do
    nm -D "$lib" 2>/dev/null | awk '{ print $NF }'
  done | sed 's/@.*//' | sort -u >"$root/reached"
  printf '%s\n' __bss_start _edata _end _IO_stdin_used >>"$root/reached"
  nm -D --defined-only "$f" | awk '{ print $NF }' | sed 's/@.*//' | sort -u >"$root/exported"
  own="$(grep -vxFf "$root/reached" "$root/exported")"
  if [ -n "$own" ]; then
    echo "$name exports what none of its libraries asks for:"
    printf '%s\n' "$own" | sed 's/^/  /' | c++filt
    status=1
  fi
done
asks="$(cd "$source" && grep -rIlE '#include *[<"]SDL|find_package\(SDL|SDL2::|libsdl2' \
  --include='*.cpp' --include='*.h' --include='CMakeLists.txt' --include='*.cmake' --include='*.sh' \
  --include=control --include='*.install' aphorism common saver tests bench scripts debian CMakeLists.txt |
  grep -v '^tests/debian/binaries_check.sh$')"
if [ -n "$asks" ]; then
  echo "these files ask for SDL:"; printf '%s\n' "$asks" | sed 's/^/  /'; status=1
fi
exit $status
