# Sourced by the benchmark scripts (sh or bash): what they start in the
# background, private Xvfb servers and the programs on them, ended together.
#
#   . "$(dirname "$0")/background.sh"
#   trap bench_end_all EXIT
#   xvfb_start 1920x1080 [XVFB_ARGUMENT...]   # sets xvfb_display (":N") and xvfb_pid
#   DISPLAY="$xvfb_display" program &
#   bench_track $!
#
#   sway_start 1920x1080 [WIDTHxHEIGHT...]  # a headless sway with only Wayland, one
#                                         # output per size: sets sway_env (the
#                                         # environment of its clients) and sway_pid
#   env $sway_env program &
#
# xvfb_start and sway_start return once the server accepts clients; they exit
# the script with one line naming the program and what to do when it is
# missing or does not start. sway refuses root: as root it runs as nobody.
# shellcheck shell=sh disable=SC2034  # xvfb_display and xvfb_pid are for the caller

# Last started first, so that clients end before their servers.
bench_pids=''
bench_track() { bench_pids="$1 $bench_pids"; }
bench_end_all() {
  for _bench_pid in $bench_pids; do
    kill "$_bench_pid" 2>/dev/null || true
    wait "$_bench_pid" 2>/dev/null || true
  done
  bench_pids=''
  # shellcheck disable=SC2086  # a list of folders
  [ -z "${bench_dirs:-}" ] || rm -rf $bench_dirs
  bench_dirs=''
  return 0
}

xvfb_start() {
  _xvfb_size="$1"
  shift
  _xvfb_me="${0##*/}"
  command -v Xvfb >/dev/null 2>&1 || {
    echo "$_xvfb_me: Xvfb is missing; install it: apt-get install xvfb" >&2
    exit 1
  }
  _xvfb_dir="$(mktemp -d "${TMPDIR:-/tmp}/sszek-bench-xvfb.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 "${_xvfb_size}x24" -nolisten tcp "$@" \
    3>"$_xvfb_dir/display" >/dev/null 2>"$_xvfb_dir/log" &
  xvfb_pid=$!
  bench_track "$xvfb_pid"
  # It writes its display number once it accepts connections; a loaded
  # machine can take seconds.
  _xvfb_tries=0
  until [ -s "$_xvfb_dir/display" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$_xvfb_tries" -ge 400 ]; then
      echo "$_xvfb_me: Xvfb did not start at $_xvfb_size; its log follows" >&2
      cat "$_xvfb_dir/log" >&2
      kill "$xvfb_pid" 2>/dev/null || true
      rm -rf "$_xvfb_dir"
      exit 1
    fi
    _xvfb_tries=$((_xvfb_tries + 1))
    sleep 0.05
  done
  xvfb_display=":$(head -n 1 "$_xvfb_dir/display")"
  rm -rf "$_xvfb_dir"
}

sway_start() {
  _sway_me="${0##*/}"
  for _sway_tool in sway setpriv; do
    command -v "$_sway_tool" >/dev/null 2>&1 || {
      echo "$_sway_me: $_sway_tool is missing; install it: apt-get install sway util-linux" >&2
      exit 1
    }
  done
  _sway_dir="$(mktemp -d "${TMPDIR:-/tmp}/sszek-bench-sway.XXXXXX")"
  bench_dirs="${bench_dirs:-} $_sway_dir $_sway_dir.log"
  _sway_n=0 _sway_x=0
  for _sway_size in "$@"; do
    _sway_n=$((_sway_n + 1))
    echo "output HEADLESS-$_sway_n mode $_sway_size position $_sway_x 0" >>"$_sway_dir/config"
    _sway_x=$((_sway_x + ${_sway_size%x*}))
  done
  {
    echo "xwayland disable"
    echo "exec sh -c 'echo \"\$WAYLAND_DISPLAY\" >$_sway_dir/wayland.new && mv $_sway_dir/wayland.new $_sway_dir/wayland'"
  } >>"$_sway_dir/config"
  _sway_as=''
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$_sway_dir"
    _sway_as='setpriv --reuid=65534 --regid=65534 --clear-groups'
  fi
  chmod 700 "$_sway_dir"
  # shellcheck disable=SC2086  # the user switch is words
  $_sway_as env -i HOME="$_sway_dir" XDG_RUNTIME_DIR="$_sway_dir" PATH=/usr/bin:/bin \
    WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$_sway_n" WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$_sway_dir/config" >"$_sway_dir.log" 2>&1 &
  sway_pid=$!
  bench_track "$sway_pid"
  _sway_tries=0
  until [ -s "$_sway_dir/wayland" ]; do
    if ! kill -0 "$sway_pid" 2>/dev/null || [ "$_sway_tries" -ge 400 ]; then
      echo "$_sway_me: sway did not start; its log follows" >&2
      cat "$_sway_dir.log" >&2
      exit 1
    fi
    _sway_tries=$((_sway_tries + 1))
    sleep 0.05
  done
  sway_env="WAYLAND_DISPLAY=$(cat "$_sway_dir/wayland") XDG_RUNTIME_DIR=$_sway_dir"
}
