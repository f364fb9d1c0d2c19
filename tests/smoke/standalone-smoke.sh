#!/usr/bin/env bash
# Starts the standalone program in a real (virtual) X window, checks that its
# window appears with the product's title and shows the editor panel at its
# design size, takes a screenshot and quits through the window's close button.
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
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
import -window root "$screenshot"
[ -s "$screenshot" ]

# The program must survive a second of running with its window shown.
kill -0 "$pid"

# The panel opens at 1200 x 840; the wrapper adds only a thin frame, its title
# bar and its notice bar.
if [ "$WIDTH" -lt 1200 ] || [ "$WIDTH" -gt 1240 ] || [ "$HEIGHT" -lt 840 ] || [ "$HEIGHT" -gt 940 ]; then
    echo "the window is ${WIDTH}x$HEIGHT, not the 1200 x 840 panel plus a frame" >&2
    exit 1
fi

# The default palette's background dominates the window.
window_pixels=$((WIDTH * HEIGHT))
background_pixels="$(convert "$screenshot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -format %c histogram:info:- \
    | awk '/#2B1030/ { gsub(":", "", $1); print $1 }')"
background_pixels="${background_pixels:-0}"
echo "background colour covers $background_pixels of $window_pixels pixels"
if [ $((background_pixels * 100)) -lt $((window_pixels * 35)) ]; then
    echo "the panel's background colour does not dominate the window" >&2
    exit 1
fi

# Quit as a user does: the close button at the right end of the wrapper's title bar.
xdotool mousemove $((X + WIDTH - 21)) $((Y + 15)) click 1
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit through its close button" >&2
    exit 1
fi
status=0
wait "$pid" || status=$?
trap 'rm -rf "$home"' EXIT
if [ "$status" -ne 0 ]; then
    echo "the program exited with status $status" >&2
    exit 1
fi
echo "standalone window showed the panel and quit cleanly; screenshot in $screenshot"
