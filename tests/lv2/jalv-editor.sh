#!/usr/bin/env bash
# Debian's jalv.gtk3 opens the LV2 editor, on an X server without a window
# manager (on-fresh-display.sh runs this) and a dummy JACK server of its own:
# the editor shows at its size inside jalv's window, a value jalv gives a
# port (-c mix=0.95) shows in the editor's Mix slider, and jalv stays alive
# until it is told to quit, then quits cleanly.
#   jalv-editor.sh LV2_BUNDLE SCREENSHOT
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$#" -eq 2 ] || { echo "usage: $0 LV2_BUNDLE SCREENSHOT" >&2; exit 2; }
bundle="$(realpath "$1")"
screenshot="$2"
for tool in jalv.gtk3 jackd jack_lsp xdotool import python3; do
    command -v "$tool" > /dev/null || fail "$tool is missing"
done
[ -n "${DISPLAY:-}" ] || fail "no display"

work="$(mktemp -d -t janglebolt-jalv.XXXXXX)"
server_pid=""
jalv_pid=""
cleanup() {
    for pid in $jalv_pid $server_pid; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="janglebolt-jalv-$$" JACK_NO_START_SERVER=1
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do
    jack_lsp > /dev/null 2>&1 && break
    kill -0 "$server_pid" 2> /dev/null || fail "jackd did not start"
    sleep 0.1
done

export HOME="$work/home" LV2_PATH="$(dirname "$bundle")" NO_AT_BRIDGE=1
mkdir -p "$HOME"

# Starts jalv with the given options, waits for the editor, and saves a
# picture of jalv's window as $1.png in the work folder.
run_jalv() {
    local name="$1"
    shift
    jalv.gtk3 "$@" https://pellmoorworks.com/plugins/janglebolt > "$work/$name.log" 2>&1 &
    jalv_pid=$!
    local window=""
    for _ in $(seq 1 100); do
        kill -0 "$jalv_pid" 2> /dev/null || { cat "$work/$name.log" >&2; fail "jalv exited while opening the editor"; }
        window="$(xdotool search --name '^Janglebolt$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && grep -q "^UI:.*janglebolt:UI" "$work/$name.log" && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "jalv's window did not appear within 10 s"
    # Time for the editor's first paint and a few refresh ticks.
    sleep 2
    kill -0 "$jalv_pid" 2> /dev/null || { cat "$work/$name.log" >&2; fail "jalv exited after opening the editor"; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 840 ] || fail "jalv's window is ${WIDTH}x${HEIGHT}, smaller than the editor"
    import -window "$window" "$work/$name.png"
    # A clean quit on SIGINT, as from jalv's terminal.
    kill -INT "$jalv_pid"
    local status=0
    wait "$jalv_pid" || status=$?
    jalv_pid=""
    [ "$status" -eq 0 ] || { cat "$work/$name.log" >&2; fail "jalv exited with status $status"; }
}

run_jalv default
run_jalv mix -c mix=0.95
cp "$work/mix.png" "$screenshot"

# The editor fills jalv's window under its menu bar: the panel's own
# background at its left edge, and a Mix slider that moved with the port.
python3 - "$work/default.png" "$work/mix.png" <<'PY'
import subprocess, sys

def pixels(path, x, y, width, height):
    raw = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

default, mix = sys.argv[1:]
# jalv's menu bar is at most 40 pixels high; the editor's Mix slider track
# lies at 616..876 x 630..660 of the panel.
found = None
for offset in range(0, 41):
    if pixels(default, 5, offset + 5, 1, 1)[0] == pixels(default, 5, offset + 420, 1, 1)[0]:
        found = offset
        break
if found is None:
    sys.exit("FAIL: no panel background in jalv's window")
before = pixels(default, 616, found + 630, 260, 30)
after = pixels(mix, 616, found + 630, 260, 30)
changed = sum(1 for a, b in zip(before, after) if a != b)
print(f"the editor starts {found} pixels below the window's top; {changed} pixels of the Mix slider moved")
if changed < 50:
    sys.exit("FAIL: the Mix slider does not show the value jalv gave its port")
PY
echo "PASS: jalv.gtk3 shows the editor without a window manager, with the port's value, and quits cleanly"
