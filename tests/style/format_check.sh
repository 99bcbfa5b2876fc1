#!/bin/sh
# Whether the C++ sources keep the house style: clang-format (14, the
# version .clang-format is written for) would change none of them. Lists
# the files it would change and how to format one.
# Usage: format_check.sh SOURCE_DIR
set -u
root="$1"
format=clang-format-14
command -v "$format" >/dev/null 2>&1 || { echo "sszek-test: needs $format (apt-get install clang-format-14)"; exit 1; }
cd "$root" || exit 1
# Generated and third-party code is not ours to format; none sits in these folders.
files="$(find saver aphorism common tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) | LC_ALL=C sort)"
[ -n "$files" ] || { echo "sszek-test: no C++ sources under $root"; exit 1; }
total=0 bad=""
for f in $files; do
  total=$((total + 1))
  "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
[ -z "$bad" ] && { echo "all $total files keep the style"; exit 0; }
count=$(echo $bad | wc -w)
echo "sszek-test: $count of $total files are not formatted as .clang-format says:"
for f in $bad; do echo "  $f"; done
echo "format them with: $format -i FILE..."
exit 1
