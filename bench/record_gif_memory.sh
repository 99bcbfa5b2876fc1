#!/bin/bash
# Peak memory of a GIF recording: sszek and each ffmpeg it starts (GNU time's
# maximum resident set size), for a recording of SECONDS at SIZE.
#
#   bench/record_gif_memory.sh [SSZEK] [SECONDS] [SIZE]
#   (defaults: this checkout's build/bin/sszek, 60, 640x480)
set -euo pipefail
sszek=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin/sszek}
seconds=${2:-60}
size=${3:-640x480}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ffmpeg=$(command -v ffmpeg)
cat > "$work/bin/ffmpeg" <<EOT
#!/bin/sh
exec /usr/bin/time -a -f "ffmpeg: %M KB, %e s" -o "$work/ffmpeg.log" "$ffmpeg" "\$@"
EOT
chmod +x "$work/bin/ffmpeg"
PATH=$work/bin:$PATH /usr/bin/time -f "sszek and its children: %M KB, %e s" -o "$work/sszek.log" \
  "$sszek" --record "$work/show.gif" --duration "$seconds" --size "$size" --seed 1 --start-time 2021-03-01T10:00:00
echo "GIF of $seconds s at $size, $(stat -c %s "$work/show.gif") bytes"
cat "$work/ffmpeg.log" "$work/sszek.log"
