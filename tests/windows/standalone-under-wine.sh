#!/usr/bin/env bash
# Starts the Windows standalone program under wine, waits until its window is
# mapped with the product's title, checks that the editor's background fills
# it, takes a screenshot, and quits through the window's close button,
# expecting a clean exit.
#   standalone-under-wine.sh Janglebolt.exe SCREENSHOT.png
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

program="$1"
screenshot="$2"
trap 'kill "${pid:-}" 2> /dev/null || true; rm -f "${log:-}"' EXIT
start_janglebolt_window "$program"

# Let the editor paint its first frames.
sleep 3
kill -0 "$pid"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window mapped at $X,$Y size ${WIDTH}x$HEIGHT"
import -window root "$screenshot"

# The editor opens at its 1200 x 840 design size inside the window.
if [ "$WIDTH" -lt 1200 ] || [ "$HEIGHT" -lt 840 ]; then
    echo "the window is ${WIDTH}x$HEIGHT, smaller than the 1200 x 840 editor" >&2
    exit 1
fi
window_pixels=$((WIDTH * HEIGHT))
background_pixels="$(convert "$screenshot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -format %c histogram:info:- \
    | awk '/#2B1030/ { gsub(":", "", $1); print $1 }')"
background_pixels="${background_pixels:-0}"
echo "editor background covers $background_pixels of $window_pixels pixels"
if [ $((background_pixels * 100)) -lt $((window_pixels * 35)) ]; then
    echo "the editor's background colour does not dominate the window" >&2
    exit 1
fi

# Quit as a user does: the close button at the right end of the title bar.
xdotool mousemove $((X + WIDTH - 21)) $((Y + 15)) click 1
for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
    echo "the program did not quit through its close button" >&2
    exit 1
fi
status=0
wait "$pid" || status=$?
trap 'rm -f "$log"' EXIT
if [ "$status" -ne 0 ]; then
    echo "the program exited with status $status" >&2
    cat "$log" >&2
    exit 1
fi
echo "standalone window showed the editor and quit cleanly; screenshot in $screenshot"
