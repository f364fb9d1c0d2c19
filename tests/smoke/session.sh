# Shared by the standalone's window tests (sourced, not run, with the test's
# own arguments: PROGRAM SCREENSHOT): a temporary home folder, starting the
# program until its panel is drawn, quitting through the close button, and
# reading a parameter back from the saved settings. Expects $here to be set.

program="$1"
screenshot="$2"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under xvfb-run" >&2
    exit 1
fi

home="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$home"
}
trap cleanup EXIT

# Polls "$@" every 0.2 s for up to $1 seconds.
wait_for() {
    local seconds="$1"
    shift
    local tries=$((seconds * 5))
    for _ in $(seq 1 "$tries"); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

start_program() {
    HOME="$home" PATH="${program_path:-$PATH}" "$program" >> "$home/out.log" 2>&1 &
    pid=$!
    window=""
    find_window() {
        kill -0 "$pid" 2>/dev/null || { echo "the program exited early:" >&2; cat "$home/out.log" >&2; exit 1; }
        window="$(xdotool search --onlyvisible --name '^Janglebolt$' 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ]
    }
    wait_for 60 find_window || { echo "no window titled Janglebolt appeared" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The panel is drawn once its background fills most of the window.
    panel_drawn() {
        import -window root "$screenshot" 2> /dev/null || return 1
        local count
        count="$(convert "$screenshot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -format %c histogram:info:- \
            | awk '/#2B1030/ { gsub(":", "", $1); print $1 }')"
        [ $(( ${count:-0} * 100 )) -ge $((WIDTH * HEIGHT * 35)) ]
    }
    wait_for 60 panel_drawn || { echo "the panel was not drawn" >&2; exit 1; }
    # The panel (1200 x 840) sits at the bottom of the window, under the
    # wrapper's title and notice bars, centred across its width.
    panel_x=$((X + (WIDTH - 1200) / 2))
    panel_y=$((Y + HEIGHT - 840))
}

quit_through_close_button() {
    xdotool mousemove $((X + WIDTH - 21)) $((Y + 15)) click 1
    exited() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for 30 exited || { echo "the program did not quit through its close button" >&2; exit 1; }
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || { echo "the program exited with status $status" >&2; exit 1; }
}

saved_value() {
    local settings
    settings="$(find "$home" -name '*.settings' | head -n 1)"
    [ -n "$settings" ] || { echo "no settings file was written" >&2; exit 1; }
    python3 "$here/saved-parameter.py" "$settings" "$1"
}
