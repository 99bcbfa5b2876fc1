#!/bin/bash
# Video recordings side by side: the same virtual seconds of the whole show
# recorded into an .mp4 by a reference sszek and by this checkout's, at
# 640x480 and 1920x1080, in one run. For each: virtual seconds per real
# second (goals: at least 150 and 40), ffmpeg's own peak memory (goal: at
# most 250 MB at 1920x1080), the frames the file holds and its bytes; then
# both videos played at their frame rate and compared slot by slot (the
# same times): the least and the mean likeness of a slot's two pictures
# (PSNR, dB; encoders are lossy, so two encodings of one picture are never
# equal, but above 40 dB they cannot be told apart), and each video's slot
# count. Beside them, this checkout's PNG frames of the same show, the
# speed a video is measured against.
#
#   bench/record_video.sh REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [ROUNDS]
#   (defaults: the build/ folder of this checkout, 120, 3; the best round counts)
#
# Needs ffmpeg and GNU time (apt-get install ffmpeg time).
set -euo pipefail
reference=${1:?"usage: $0 REFERENCE_SSZEK [BUILD_DIR] [SECONDS] [ROUNDS]"}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${3:-120}
rounds=${4:-3}
ffmpeg=$(command -v ffmpeg) || { echo "record_video.sh: no ffmpeg; apt-get install ffmpeg" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "record_video.sh: no /usr/bin/time; apt-get install time" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The ffmpeg that sszek starts, measured by GNU time: its own peak resident
# memory, whatever else runs.
mkdir "$work/bin"
cat >"$work/bin/ffmpeg" <<EOF
#!/bin/sh
exec /usr/bin/time -f %M -a -o "$work/ffmpeg-kb" "$ffmpeg" "\$@"
EOF
chmod +x "$work/bin/ffmpeg"

record() {  # program size output -> "best-ms peak-kB"
  local best= peak=0
  for _ in $(seq "$rounds"); do
    rm -rf "$3" "$work/ffmpeg-kb"
    local t0 t1
    t0=$(date +%s%N)
    PATH="$work/bin:$PATH" "$1" --record "$3" --duration "$seconds" --size "$2" --seed 1 \
      --start-time 2021-03-01T10:00:00
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    if [ -f "$work/ffmpeg-kb" ]; then
      local kb
      kb=$(sort -n "$work/ffmpeg-kb" | tail -n 1)
      [ "$kb" -gt "$peak" ] && peak=$kb
    fi
  done
  echo "$best $peak"
}

frames_of() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

for size in 640x480 1920x1080; do
  for who in reference this; do
    program=$reference
    [ "$who" = this ] && program=$build/bin/sszek
    read -r ms kb < <(record "$program" "$size" "$work/$who.mp4")
    echo "$size $who: $(awk -v s="$seconds" -v ms="$ms" 'BEGIN { printf "%.1f virtual s per s (%.2f s)", s * 1000 / ms, ms / 1000 }'),"\
      "ffmpeg peak $((kb / 1024)) MB, $(frames_of "$work/$who.mp4") frames, $(stat -c %s "$work/$who.mp4") bytes"
  done
  read -r ms _ < <(record "$build/bin/sszek" "$size" "$work/frames")
  echo "$size this, PNG frames: $(awk -v s="$seconds" -v ms="$ms" 'BEGIN { printf "%.1f virtual s per s (%.2f s)", s * 1000 / ms, ms / 1000 }')"
  # Both played at 20 frames a second, slot against slot.
  "$ffmpeg" -hide_banner -nostdin -i "$work/reference.mp4" -i "$work/this.mp4" -lavfi \
    "[0:v]fps=20,setpts=N/20/TB[a];[1:v]fps=20,setpts=N/20/TB[b];[a][b]psnr=stats_file=$work/psnr.log" \
    -f null - 2>/dev/null
  awk -v size="$size" '{
      for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, kv, ":"); v = kv[2] == "inf" ? 99 : kv[2] + 0 }
      n++; sum += v; if (n == 1 || v < least) { least = v; at = n - 1 }
    } END {
      printf "%s same times: %d slots compared, least alike slot %d at %.1f dB, mean %.1f dB (99: identical)\n",
             size, n, at, least, sum / n }' "$work/psnr.log"
done
