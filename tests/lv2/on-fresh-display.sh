#!/usr/bin/env bash
# Runs a command on an X server of its own, started for it and stopped after:
# no window manager, and nothing another test did to the server (an atom
# created, a window left) can make it pass.
#   on-fresh-display.sh COMMAND [ARGUMENT]...
set -euo pipefail

command -v Xvfb > /dev/null || { echo "Xvfb is missing" >&2; exit 1; }
work="$(mktemp -d -t janglebolt-display.XXXXXX)"
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp 5> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number within 10 s" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
"$@"
