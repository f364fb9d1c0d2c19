#!/usr/bin/env bash
# The editor's keyboard in a real host, as a user meets it: Debian's Ardour
# (its GUI, under a virtual display with a window manager and a JACK dummy
# server), one stereo track with Janglebolt and its editor open, driven by
# xdotool. For the plug-in format given:
#   (a) Tab to High, Right, then a click on Tone's value and "60" Return:
#       Tone reads 60 % and High stays where the arrow left it;
#   (b) after a click on a slider, Space reaches Ardour and starts the
#       transport (the main clock moves);
#   (c) with Ardour's keyboard-focus button on, a click on the panel's
#       background, Tab to Mix, Right and Page Up move Mix, and Ctrl+Z
#       undoes the last of them.
# The values are read back from the session Ardour saves.
# With "button-on" last, Ardour's keyboard-focus button is on from the start
# (for a comparison by hand; the suite runs it as described above).
#   usage: ardour-keyboard.sh vst3|lv2 VST3_BUNDLE LV2_BUNDLE SCREENSHOT_PREFIX [button-on]
set -euo pipefail

format="$1"
vst3_bundle="$2"
lv2_bundle="$3"
shots="$4"
button_on_first="${5:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for bundle in "$vst3_bundle" "$lv2_bundle"; do
    [ -d "$bundle" ] || { echo "no plug-in bundle at $bundle" >&2; exit 1; }
done
for tool in ardour ardour7-lua Xvfb openbox jackd xdotool import; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (Debian: ardour, xvfb, openbox, jackd2, xdotool, imagemagick)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Polls "$@" every 0.2 s for up to $1 seconds.
wait_for() {
    local tries=$(($1 * 5))
    shift
    for _ in $(seq 1 "$tries"); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

# A display, a window manager and a JACK server of this run's own.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
export JACK_DEFAULT_SERVER="janglebolt-keys-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 > "$work/jack.log" 2>&1 &
pids+=($!)

export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7"
ln -s "$(realpath "$vst3_bundle")" "$HOME/.vst3/Janglebolt.vst3"
ln -s "$(realpath "$lv2_bundle")" "$HOME/.lv2/Janglebolt.lv2"
# Not a first start (no welcome wizard), and JACK as the audio system.
touch "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config/>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
# Nor the warning about the machine's locked-memory limit.
cat > "$HOME/.config/ardour7/instant.xml" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
XML

wait_for 20 jack_lsp -s "$JACK_DEFAULT_SERVER" > /dev/null 2>&1 || sleep 2

# Ardour finds a new VST3 only after a scan; the session is made without
# its GUI, with the plug-in on the track.
if [ "$format" = vst3 ]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner "$HOME/.vst3/Janglebolt.vst3" > "$work/scan.log" 2>&1
    plugin_type=VST3
    plugin_name=Janglebolt
else
    plugin_type=LV2
    plugin_name=https://pellmoorworks.com/plugins/janglebolt
fi
session="$work/session"
cat > "$work/make-session.lua" << LUA
AudioEngine:set_backend ("JACK", "", "")
local s = create_session ("$session", "keys", 48000)
assert (s, "no session")
local tracks = s:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter () do
  local p = ARDOUR.LuaAPI.new_plugin (s, "$plugin_name", ARDOUR.PluginType.$plugin_type, "")
  assert (not p:isnil (), "Ardour does not know the plug-in")
  t:add_processor_by_index (p, 0, nil, true)
end
s:save_state ("", false, false, false, false, false)
close_session ()
LUA
timeout 120 ardour7-lua "$work/make-session.lua" > "$work/make-session.log" 2>&1 \
    || { echo "could not make the session:" >&2; cat "$work/make-session.log" >&2; exit 1; }

ardour "$session/keys.ardour" > "$work/ardour.log" 2>&1 &
pids+=($!)
ardour_pid=$!

window_named() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1; }
main_window=""
find_main() {
    kill -0 "$ardour_pid" 2> /dev/null || { echo "Ardour exited:" >&2; tail -n 20 "$work/ardour.log" >&2; exit 1; }
    main_window="$(window_named '^keys - Ardour$')"
    [ -n "$main_window" ]
}
wait_for 90 find_main || { import -window root "${shots}-start.png"; echo "Ardour's window did not appear" >&2; exit 1; }
sleep 2

# The mixer shows the track's strip; a double-click on the plug-in opens its
# editor. The main window goes to the top of the screen and the editor's
# window below its toolbar, so the main clock stays in sight.
xdotool windowactivate --sync "$main_window"
xdotool windowmove --sync "$main_window" 0 0
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main_window")"
main_x=$X
main_y=$Y
xdotool key alt+m
sleep 1.5
title="^Track: Janglebolt .*$plugin_type"
plugin_window=""
open_editor() {
    plugin_window="$(window_named "$title")"
    [ -n "$plugin_window" ] && return 0
    xdotool mousemove $((main_x + 329)) $((main_y + 186)) click --repeat 2 --delay 80 1
    sleep 2
    plugin_window="$(window_named "$title")"
    [ -n "$plugin_window" ]
}
wait_for 6 open_editor || { import -window root "${shots}-no-editor.png"; echo "the plug-in's editor did not open" >&2; exit 1; }
sleep 2
xdotool windowmove --sync "$plugin_window" 300 $((main_y + 110))
sleep 1
eval "$(xdotool getwindowgeometry --shell "$plugin_window")"
# The editor's panel is the 1200 x 840 window inside, below Ardour's toolbar
# (xwininfo lists each window's absolute position last).
panel_at="$(xwininfo -tree -id "$plugin_window" | awk '/ 1200x840\+/ { print $NF; exit }')"
panel_x="$(cut -d+ -f2 <<< "$panel_at")"
panel_y="$(cut -d+ -f3 <<< "$panel_at")"
[ -n "$panel_x" ] && [ -n "$panel_y" ] || { echo "no editor window inside Ardour's" >&2; exit 1; }
# Ardour's keyboard-focus button: the right-most of the toolbar above.
keyboard_button_x=$((X + WIDTH - 22))
keyboard_button_y=$((panel_y - 17))

# The button is drawn green while it is on (its middle, on average: the
# icon has dark lines).
button_is_on() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "15x9+$((keyboard_button_x - 7))+$((keyboard_button_y - 4))" +repage -resize '1x1!' \
        -format '%[fx:int(255*g)] %[fx:int(255*r)]' info: | awk '{ exit !($1 > $2 + 30) }'
}
turn_keyboard_button_on() {
    for _ in 1 2 3; do
        button_is_on && return 0
        xdotool mousemove "$keyboard_button_x" "$keyboard_button_y" click 1
        sleep 0.8
    done
    button_is_on || { import -window root "${shots}-button.png"; echo "Ardour's keyboard button (at $keyboard_button_x, $keyboard_button_y) did not come on" >&2; exit 1; }
}

click_panel() { xdotool mousemove $((panel_x + $1)) $((panel_y + $2)) click 1; sleep 0.4; }
press() { xdotool key --delay 60 "$@"; sleep 0.3; }

if [ "$button_on_first" = button-on ]; then
    turn_keyboard_button_on
fi

# (a) Once a slider has had the keyboard, a typed value still goes where the user clicked.
click_panel 700 472              # the panel's background: the keyboard to the editor
for _ in $(seq 1 30); do press Tab; done   # High (Undo and Redo have nothing to do yet)
press Right
click_panel 553 615              # Tone's value
xdotool type --delay 120 60
press Return
import -window root "${shots}-a-typed-tone.png"

# (b) After a click on a slider, Space is the host's: the transport starts.
clock() { import -window root -crop 230x40+$((main_x + 630))+$((main_y + 8)) "$work/clock-$1.png"; }
click_panel 720 535              # on Weight's track
clock before
press space
sleep 1.5
clock rolling
import -window root "${shots}-b-space.png"
rolled="$(compare -metric AE "$work/clock-before.png" "$work/clock-rolling.png" null: 2>&1 || true)"
press space                      # stops it again (if it started)

# (c) With Ardour's keyboard button on, Tab and an arrow move a slider.
# Ardour hands these keys to the editor through the socket it embeds the
# editor's window in. On a fully loaded machine about one run in three got
# none of them through (Mix stays at 35 %, nothing to redo; the same with
# the editor of the release before), so such a run is tried once more. A key
# lost on the way still fails.
try_keyboard_button() {
    # The transport's start and stop above may have raised the main window.
    xdotool windowactivate --sync "$plugin_window"
    sleep 0.5
    turn_keyboard_button_on
    click_panel 700 472
    for _ in $(seq 1 28); do press Tab; done   # Mix (Undo has something to do now)
    press Right                      # 36 %
    press Prior                      # 40 %
    press ctrl+z                     # the plug-in's undo: back to 36 %
    import -window root "${shots}-c-keyboard-button.png"
}

# Saves the session and reads the plug-in's own state back.
saved="$session/keys.ardour"
save_and_read() {
    xdotool windowactivate --sync "$main_window"
    local stamp
    stamp="$(stat -c %Y "$saved")"
    sleep 1.1
    xdotool key ctrl+s
    wait_for 20 test "$(stat -c %Y "$saved")" != "$stamp" || { echo "Ardour did not save the session" >&2; exit 1; }
    sleep 1
    values="$(python3 "$here/ardour-session-value.py" "$saved" tone triggerHigh mix)"
    tone="$(sed -n 1p <<< "$values")"
    high="$(sed -n 2p <<< "$values")"
    mix="$(sed -n 3p <<< "$values")"
}

try_keyboard_button
save_and_read
if python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 0.35) < 1e-6 else 1)" "$mix"; then
    echo "(c) no key reached the editor through Ardour's socket: tried once more"
    try_keyboard_button
    save_and_read
fi

echo "$format: Tone $tone (60 typed), High $high (12500 after Right), clock pixels changed $rolled, Mix $mix (0.36 after Right, Page Up, Ctrl+Z)"
status=0
python3 - "$tone" "$high" "$mix" << 'PY' || status=1
import sys
tone, high, mix = map(float, sys.argv[1:])
faults = []
if abs(tone - 0.60) > 1e-4: faults.append(f"(a) Tone is {tone}, expected 0.60")
if abs(high - 12500.0) > 0.5: faults.append(f"(a) High is {high}, expected 12500 (the arrow's step, nothing typed)")
if abs(mix - 0.36) > 1e-4: faults.append(f"(c) Mix is {mix}, expected 0.36 (0.35 if Page Up was lost, 0.40 if Ctrl+Z was)")
for fault in faults: print(fault)
sys.exit(1 if faults else 0)
PY
if [ "${rolled:-0}" = 0 ]; then
    echo "(b) Space after a click on a slider did not start Ardour's transport"
    status=1
fi
exit "$status"
