#!/bin/bash
# CPU and peak memory of `sszek --root` under the real xscreensaver daemon,
# side by side in the same run with xscreensaver's own fontglide: two private
# Xvfb screens, one daemon on each, both activated together.
#
#   bench/hosting_xscreensaver.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT]
#   (defaults: the build/ folder of this checkout, 600, 1920x1080)
#
# Runs the daemons as 'nobody' (xscreensaver starts no hacks as root) with
# temporary homes. Prints one line per hack: CPU seconds, average CPU % of
# one core, peak resident memory (VmHWM), and the number of hack processes.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${2:-600}
size=${3:-1920x1080}
sszek_bin=$(cd "$build/bin" && pwd)
hackdir=/usr/libexec/xscreensaver
# shellcheck source=bench/background.sh
. "$(dirname "$0")/background.sh"
for p in xscreensaver xscreensaver-command setpriv; do
  command -v $p >/dev/null || { echo "hosting_xscreensaver: $p is missing (apt-get install xvfb xscreensaver util-linux)" >&2; exit 1; }
done
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/../scripts/common.sh"
ensure_packages "${BENCH_PACKAGES[@]}"

work=$(mktemp -d /tmp/sszek-bench-XXXXXX)
chmod 755 "$work"
trap 'bench_end_all; rm -rf "$work"' EXIT

as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

start_screen() {  # name program-line
  local name=$1 program=$2 dir=$work/$1
  mkdir -p "$dir/home"
  xvfb_start "$size" -noreset
  echo "$xvfb_display" > "$dir/name"
  cat > "$dir/home/.xscreensaver" <<CONF
timeout: 1:00:00
cycle: 0:00:00
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
grabDesktopImages: False
mode: one
selected: 0
programs: $program \\n
CONF
  chown -R 65534:65534 "$dir/home"
  as_nobody env -i HOME="$dir/home" DISPLAY="$(cat "$dir/name")" PATH="$sszek_bin:/usr/bin:/bin" \
    xscreensaver -no-splash >"$dir/log" 2>&1 &
  bench_track "$!"
  echo $! > "$dir/daemon"
}

# The hack processes under a daemon: its descendants named like the hack.
hack_pids() {  # daemon-pid comm
  local root=$1 comm=$2
  ps -e -o pid=,ppid=,comm= | awk -v root="$root" -v comm="$comm" '
    { parent[$1] = $2; name[$1] = $3 }
    END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q];
          if (q == root && name[p] == comm) print p } }'
}

start_screen sszek "sszek --root"
start_screen fontglide "$hackdir/fontglide --root"
sleep 3
for s in sszek fontglide; do
  as_nobody env -i HOME="$work/$s/home" DISPLAY="$(cat "$work/$s/name")" xscreensaver-command -activate >/dev/null
done

tick=$(getconf CLK_TCK)
declare -A cpu hwm seen
start=$(date +%s.%N)
end=$(( $(date +%s) + seconds ))
while [ "$(date +%s)" -lt "$end" ]; do
  for s in sszek fontglide; do
    for p in $(hack_pids "$(cat "$work/$s/daemon")" "$s"); do
      [ -r /proc/$p/stat ] || continue
      read -r -a st < <(sed 's/^.*) //' /proc/$p/stat) || continue
      c=$(( st[11] + st[12] ))  # utime + stime
      m=$(awk '/^VmHWM/ {print $2}' /proc/$p/status 2>/dev/null || echo 0)
      cpu[$s.$p]=$c
      [ "${m:-0}" -gt "${hwm[$s]:-0}" ] && hwm[$s]=$m
      seen[$s.$p]=1
    done
  done
  sleep 1
done
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
echo "screens: 2 x $size; measured ${elapsed%.*} s; xscreensaver $(xscreensaver --version 2>&1 | awk '{print $2; exit}')"
for s in sszek fontglide; do
  total=0; n=0
  for k in "${!cpu[@]}"; do [[ $k == $s.* ]] && { total=$(( total + cpu[$k] )); n=$(( n + 1 )); }; done
  secs=$(echo "scale=2; $total / $tick" | bc)
  pct=$(echo "scale=2; 100 * $total / $tick / $elapsed" | bc)
  printf '%-10s cpu %8s s  %6s %% of one core  peak RSS %7s KiB  processes %d\n' "$s" "$secs" "$pct" "${hwm[$s]:-0}" "$n"
done
