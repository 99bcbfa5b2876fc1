#!/bin/sh
# format_check.sh PAGE [LINE]: PAGE is plain ASCII (so every groff reads it
# the same), formats for UTF-8 and ASCII terminals with no warning, and, when
# LINE is given, shows LINE exactly on a line of its own.
page="$1"
command -v groff >/dev/null 2>&1 || { echo "needs groff (apt-get install groff-base)"; exit 1; }
if LC_ALL=C grep -n '[^ -~	]' "$page"; then
  echo "$page: the lines above are not plain ASCII; write such characters as \\[uXXXX]"
  exit 1
fi
status=0
for device in utf8 ascii; do
  warnings="$(LANG= LC_ALL= groff -man -T"$device" -ww "$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "$page, formatted for $device:"
    echo "$warnings"
    status=1
  fi
done
if [ $# -ge 2 ]; then
  # The text of the page in a UTF-8 terminal, without bold and underlining.
  text="$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)"
  if ! printf '%s\n' "$text" | sed 's/^ *//' | grep -qxF -- "$2"; then
    echo "$page does not show this line as it must be typed:"
    printf '%s\n' "$2"
    echo "what it shows instead:"
    printf '%s\n' "$text" | grep -F -- "ZEK" || true
    status=1
  fi
fi
exit $status
