#!/bin/sh
# install_list_check.sh CMAKE BUILD_DIR DEBIAN_DIR: installs BUILD_DIR with
# the prefix /usr into a temporary root and checks each file against
# DEBIAN_DIR/sszek.install and DEBIAN_DIR/not-installed. The package's
# library folder has the multiarch part (usr/lib/*/sszek); this tree may not.
cmake="$1" build="$2" debian="$3"
root="$(mktemp -d "${TMPDIR:-/tmp}/sszek-debian-XXXXXX")" || exit 1
trap 'rm -rf "$root"' EXIT
if ! DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$root.log" 2>&1; then
  cat "$root.log"; rm -f "$root.log"; exit 1
fi
rm -f "$root.log"
# The lists' glob patterns as regular expressions.
patterns="$(grep -hv '^#' "$debian/sszek.install" "$debian/not-installed" | grep . |
  sed 's/[.]/\\./g; s/\*/[^\/]+/g; s|^usr/lib/\[^/\]+/|usr/lib/([^/]+/)?|; s/.*/^&$/')"
status=0
for f in $(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort); do
  if ! printf '%s\n' "$f" | grep -Eq "$patterns"; then
    echo "installed but in neither debian/sszek.install nor debian/not-installed: $f"
    status=1
  fi
done
exit $status
