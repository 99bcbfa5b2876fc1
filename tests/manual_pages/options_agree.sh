#!/bin/sh
# options_agree.sh PROGRAM PAGE: every long option that `PROGRAM --help` lists
# has an entry in PAGE's OPTIONS section, and every entry there is listed by
# --help.
program="$1" page="$2"
help="$("$program" --help)" || { echo "$program --help failed"; exit 1; }
# --help: the option list, one or more names at the start of each entry.
from_help="$(printf '%s\n' "$help" | grep -E '^  +-' | sed 's/^ *//; s/  .*//' |
  grep -oE -- '--[a-z][a-z-]*' | sort -u)"
# The page: the tag line after each .TP of the OPTIONS section.
from_page="$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' |
  sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
status=0
for o in $from_help; do
  printf '%s\n' "$from_page" | grep -qx -- "$o" || { echo "--help lists $o, the manual page's OPTIONS do not"; status=1; }
done
for o in $from_page; do
  printf '%s\n' "$from_help" | grep -qx -- "$o" || { echo "the manual page lists $o, --help does not"; status=1; }
done
[ -n "$from_help" ] && [ -n "$from_page" ] || { echo "no options found"; status=1; }
exit $status
