# Sourced by the benchmark scripts (sh or bash): what they start in the
# background, private Xvfb servers and the programs on them, ended together.
#
#   . "$(dirname "$0")/background.sh"
#   bench_options "--runs:runs --window:window=1" "$@"  # and --seconds, --size, --sszek
#   bench_need_sszek PATH...          # exits unless each is a program
#   bench_install "$here"             # what is missing of Xvfb and the hacks (runs bash)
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
#   bench_play NAME 1920x1080 PROGRAM [ARGUMENT...]  # on an Xvfb of its own
#   bench_played SECONDS [SKIP]       # all play SECONDS, counted after SKIP s
#   bench_play_names                  # the NAMEs, a line each, in the order started
#   bench_cpu NAME                    # "PROGRAM_TICKS SERVER_TICKS" of that count
#
# xvfb_start and sway_start return once the server accepts clients; they exit
# the script with one line naming the program and what to do when it is
# missing or does not start. sway refuses root: as root it runs as nobody.
# shellcheck shell=sh disable=SC2034  # xvfb_display, xvfb_pid and the like are for the caller

# Reads the command line. OWN lists the script's own options, each
# --name:variable, or --name:variable=value for one that takes no value;
# --seconds, --size and --sszek every script takes alike. Any other argument
# ends the script.
bench_options() {
  _options="--seconds:seconds --size:size --sszek:sszek $1"
  shift
  while [ $# -gt 0 ]; do
    _option_to=''
    for _option in $_options; do
      [ "${_option%%:*}" = "$1" ] && _option_to="${_option#*:}"
    done
    case "$_option_to" in
      '')
        echo "${0##*/}: unknown argument '$1'; see the comment at the top of $0" >&2
        exit 2
        ;;
      *=*)
        eval "${_option_to%%=*}=\${_option_to#*=}"
        shift
        ;;
      *)
        [ $# -ge 2 ] || {
          echo "${0##*/}: $1 wants a value; see the comment at the top of $0" >&2
          exit 2
        }
        # The name is the script's own; the value is assigned, never run.
        eval "$_option_to=\$2"
        shift 2
        ;;
    esac
  done
}

# Installs what is missing of Xvfb and of the programs the benchmarks set
# beside sszek (BENCH_PACKAGES of scripts/common.sh), the way scripts/test does.
bench_install() {
  bash -c '. "$1/scripts/common.sh" && ensure_packages xvfb "${BENCH_PACKAGES[@]}"' bench "$1" || exit 1
}

bench_need_sszek() {
  for _sszek in "$@"; do
    [ -x "$_sszek" ] || {
      echo "${0##*/}: no sszek at $_sszek; build it (scripts/run builds build/bin/sszek) or pass its path" >&2
      exit 1
    }
  done
}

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
  # The clients' own XDG_RUNTIME_DIR (sszek's lock is kept there) with the
  # socket in it: sway's folder is nobody's when we are root.
  _sway_clients="$(mktemp -d "${TMPDIR:-/tmp}/sszek-bench-clients.XXXXXX")"
  bench_dirs="$bench_dirs $_sway_clients"
  _sway_socket="$(cat "$_sway_dir/wayland")"
  ln -s "$_sway_dir/$_sway_socket" "$_sway_clients/$_sway_socket"
  sway_env="WAYLAND_DISPLAY=$_sway_socket XDG_RUNTIME_DIR=$_sway_clients"
}

# Programs played side by side over the same wall time, each on an Xvfb of
# its own, so that one's drawing never costs another's server. A play is a
# line "NAME PID SERVER_PID TICKS SERVER_TICKS" of bench_plays, the ticks
# those counted before the measured time (none: from the exec on).
bench_plays=''
bench_play() {
  _play_name="$1" _play_size="$2"
  shift 2
  if [ -z "${bench_play_dir:-}" ]; then
    bench_play_dir="$(mktemp -d "${TMPDIR:-/tmp}/sszek-bench-play.XXXXXX")"
    bench_dirs="${bench_dirs:-} $bench_play_dir"
  fi
  xvfb_start "$_play_size"
  DISPLAY="$xvfb_display" "$@" >"$bench_play_dir/$_play_name.log" 2>&1 &
  bench_track $!
  bench_plays="$bench_plays$_play_name $! $xvfb_pid 0 0
"
}

# CPU ticks (utime + stime) a running process has used.
bench_ticks() {
  # The fields after the command name, which is in parentheses and may hold blanks.
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# Waits SKIP seconds (start-up left out of the count) and then SECONDS;
# exits with the log of a program that ended before that.
bench_played() {
  if [ -n "${2:-}" ]; then
    sleep "$2"
    _played_marked=''
    while read -r _play_name _play_pid _play_server _; do
      [ -n "$_play_name" ] || continue
      _played_marked="$_played_marked$_play_name $_play_pid $_play_server $(bench_ticks "$_play_pid") $(bench_ticks "$_play_server")
"
    done <<EOF
$bench_plays
EOF
    bench_plays="$_played_marked"
  fi
  sleep "$1"
  while read -r _play_name _play_pid _; do
    [ -n "$_play_name" ] || continue
    kill -0 "$_play_pid" 2>/dev/null && continue
    echo "${0##*/}: $_play_name ended early; its output follows (run it alone to see why):" >&2
    cat "$bench_play_dir/$_play_name.log" >&2
    exit 1
  done <<EOF
$bench_plays
EOF
}

bench_play_names() {
  printf '%s' "$bench_plays" | while read -r _play_name _; do echo "$_play_name"; done
}

# The CPU ticks of the play NAME and of its server since the count began.
bench_cpu() {
  printf '%s' "$bench_plays" | while read -r _play_name _play_pid _play_server _play_ticks _play_server_ticks; do
    [ "$_play_name" = "$1" ] || continue
    echo "$(($(bench_ticks "$_play_pid") - _play_ticks)) $(($(bench_ticks "$_play_server") - _play_server_ticks))"
  done
}
