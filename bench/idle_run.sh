#!/bin/sh
# Runs bench_idle against sszek on a private Xvfb of the given size.
#   bench/idle_run.sh BUILD_DIR [WIDTHxHEIGHT] [bench_idle options...]
set -eu
build=${1:?usage: bench/idle_run.sh BUILD_DIR [WIDTHxHEIGHT] [options]}
shift
size=${1:-1920x1080}
[ $# -gt 0 ] && shift
command -v Xvfb >/dev/null || { echo "idle_run.sh: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
fifo=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$fifo"' EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo/display" 2>"$fifo/log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$fifo/display" ] && break; sleep 0.1; done
[ -s "$fifo/display" ] || { echo "idle_run.sh: Xvfb did not start" >&2; cat "$fifo/log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$fifo/display") "$build/bin/bench_idle" "$@" "$build/bin/sszek"
