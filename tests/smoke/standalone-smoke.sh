#!/usr/bin/env bash
# Starts the standalone program in a real (virtual) X window, checks that its
# window appears with the product's title, takes a screenshot and closes it.
set -euo pipefail

program="$1"
screenshot="$2"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under xvfb-run" >&2
    exit 1
fi

# Keep the program's settings away from the real user's.
home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" "$program" > "$home/out.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program exited early:" >&2
        cat "$home/out.log" >&2
        exit 1
    fi
    window="$(xdotool search --onlyvisible --name '^Janglebolt$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done

if [ -z "$window" ]; then
    echo "no visible window titled Janglebolt appeared" >&2
    exit 1
fi

sleep 1
geometry="$(xdotool getwindowgeometry "$window")"
echo "$geometry"
import -window root "$screenshot"
[ -s "$screenshot" ]

# The program must survive a second of running with its window shown.
kill -0 "$pid"
echo "standalone window up; screenshot in $screenshot"
