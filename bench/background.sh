# Sourced by the benchmark scripts (sh or bash): what they start in the
# background, private Xvfb servers and the programs on them, ended together.
#
#   . "$(dirname "$0")/background.sh"
#   trap bench_end_all EXIT
#   xvfb_start 1920x1080 [XVFB_ARGUMENT...]   # sets xvfb_display (":N") and xvfb_pid
#   DISPLAY="$xvfb_display" program &
#   bench_track $!
#
# xvfb_start returns once the server accepts clients; it exits the script
# with one line naming the program and what to do when Xvfb is missing or
# does not start.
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
