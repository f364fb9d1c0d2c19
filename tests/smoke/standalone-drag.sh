#!/usr/bin/env bash
# End to end in a real (virtual) X window: drags the contact display of the
# standalone program with the mouse, undoes and redoes from the keyboard,
# quits through the close button, and checks in the saved settings that
# "contact" moved by the drag distance (240 logical pixels for the whole
# range, at the panel's scale of 1).
# Then chooses "Open User Presets Folder" with no desktop helper to be found:
# the folder is made and the program carries on; opens and closes the About
# card from the keyboard and scans its code off the screen. Last, it quits
# with the Settings menu open: the program must exit cleanly.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh" "$@"

saved_contact() { saved_value contact; }

# 1. A first run saves the state the drag starts from.
start_program
quit_through_close_button
before="$(saved_contact)"

# 2. Drag the contact display 60 pixels down, in steps as a hand would.
start_program
start_x=$((panel_x + 450))
start_y=$((panel_y + 250))
xdotool mousemove "$start_x" "$start_y"
xdotool mousedown 1
for step in 10 20 30 40 50 60; do
    xdotool mousemove "$start_x" $((start_y + step))
    sleep 0.05
done
xdotool mouseup 1
# A second, short drag, then Ctrl+Z twice and Ctrl+Shift+Z: only working undo
# and redo keys leave the first drag's value (the press gave the panel the focus).
xdotool mousemove "$start_x" "$start_y" mousedown 1
xdotool mousemove "$start_x" $((start_y + 12))
xdotool mouseup 1
xdotool key ctrl+z ctrl+z ctrl+shift+z
quit_through_close_button

after="$(saved_contact)"
echo "contact before the drag $before, after the drags, two undos and a redo $after"
python3 - "$before" "$after" << 'PY'
import sys
before, after = float(sys.argv[1]), float(sys.argv[2])
expected = min(1.0, before + 60 / 240)
if abs(after - expected) > 0.005:
    sys.exit(f"contact is {after}, expected {expected} after a 60-pixel drag down")
PY

# 2b. Double-clicks: the first press of a double-click already moves a slider's
#     thumb or a trigger handle to the pointer, yet one Ctrl+Z must take the
#     whole double-click back. Positions in the panel: the Tightness track
#     runs along y 537 from x 322 to 582; the trigger track along y 752, where
#     x = 36 + 530 ln(f / 30) / ln(600) (80 Hz at 117, 200 Hz at 193, 700 Hz at 297).
trigger_y=$((panel_y + 752))
start_program
xdotool mousemove $((panel_x + 522)) $((panel_y + 537)) click 1
sleep 0.6
xdotool mousemove $((panel_x + 117)) "$trigger_y" mousedown 1
for x in 130 150 170 193; do
    xdotool mousemove $((panel_x + x)) "$trigger_y"
    sleep 0.05
done
xdotool mouseup 1
quit_through_close_button
set_tightness="$(saved_value tightness)" set_low="$(saved_value triggerLow)" set_high="$(saved_value triggerHigh)"

double_click_both() {
    xdotool mousemove $((panel_x + 362)) $((panel_y + 537)) click --repeat 2 --delay 90 1
    sleep 0.6
    xdotool mousemove $((panel_x + 297)) "$trigger_y" click --repeat 2 --delay 90 1
    sleep 0.6
}
start_program
double_click_both
xdotool key ctrl+z ctrl+z
quit_through_close_button
undone="$(saved_value tightness) $(saved_value triggerLow) $(saved_value triggerHigh)"

start_program
double_click_both
quit_through_close_button
reset="$(saved_value tightness) $(saved_value triggerLow) $(saved_value triggerHigh)"

echo "tightness, low and high edges: set $set_tightness $set_low $set_high;"
echo "  double-clicked $reset; double-clicked and undone twice $undone"
python3 - "$set_tightness $set_low $set_high" "$reset" "$undone" << 'PY'
import sys
set_values, reset, undone = ([float(v) for v in arg.split()] for arg in sys.argv[1:])
def near(a, b):
    return abs(a - b) <= 1e-4 * max(1.0, abs(b))
if not near(reset[0], 0.57) or not near(reset[1], 80) or not near(reset[2], 12000):
    sys.exit(f"the double-clicks did not reset Tightness and the trigger range: {reset}")
if near(set_values[0], 0.57) or near(set_values[1], 80):
    sys.exit(f"the values set before the double-clicks were the defaults already: {set_values}")
if not all(near(u, s) for u, s in zip(undone, set_values)):
    sys.exit(f"two Ctrl+Z after two double-clicks left {undone}, not the values before them {set_values}")
PY

open_settings_menu() {
    xdotool mousemove $((panel_x + 870)) $((panel_y + 809)) click 1
    menu_open() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]; }
    wait_for 30 menu_open || { echo "the Settings menu did not open" >&2; exit 1; }
    menu="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -v "^$window\$" | head -n 1)"
}

# 3. Reveal the User Presets folder where no file browser or web browser can
#    be found: the folder is made, nothing hangs, the program stays usable.
program_path=/nonexistent start_program
open_settings_menu
eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/MENU_/')"
# The last item; a menu ignores a click that comes too soon after it opened,
# so the click is repeated until the item has done its work.
xdotool mousemove $((MENU_X + 40)) $((MENU_Y + MENU_HEIGHT - 14))
folder="$home/.config/Pellmoor Works/Janglebolt/User Presets"
folder_made() {
    [ -d "$folder" ] && return 0
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -q "^$menu\$" && xdotool click 1
    return 1
}
wait_for 30 folder_made || {
    echo "Open User Presets Folder did not make $folder; found:" >&2
    find "$home" -maxdepth 4 >&2
    import -window root "${screenshot%.png}-reveal.png"
    exit 1
}
open_settings_menu
xdotool key Escape
quit_through_close_button
program_path=""

# 4. The About card: opened by its link, closed by Escape, after which the
#    keyboard focus is on the about link again (Return reopens the card).
#    The card dims the panel around it, so a pixel of the panel's corner says
#    whether it is shown. A phone must be able to scan its code off the screen.
start_program
corner() { import -window root -crop 1x1+$((panel_x + 30))+$((panel_y + 30)) -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tail -n 1; }
undimmed="$(corner)"
about_shown() { [ "$(corner)" != "$undimmed" ]; }
about_hidden() { [ "$(corner)" = "$undimmed" ]; }
xdotool mousemove $((panel_x + 359)) $((panel_y + 810)) click 1
wait_for 30 about_shown || { echo "the about link did not open the About card" >&2; exit 1; }
import -window root "${screenshot%.png}-about.png"
scanned="$(zbarimg -q --raw "${screenshot%.png}-about.png" 2>/dev/null || true)"
support="$(sed -n 's/^inline constexpr const char\* supportAddress = "\(.*\)";$/\1/p' "$here/../../editor/AboutTexts.h")"
if [ -z "$support" ] || [ "$scanned" != "$support" ]; then
    echo "the About card's code reads '$scanned' off the screen, not the support address '$support'" >&2
    exit 1
fi
echo "the About card's code reads $scanned off the screen"
xdotool key Escape
wait_for 30 about_hidden || { echo "Escape did not close the About card" >&2; exit 1; }
xdotool key Return
wait_for 30 about_shown || { echo "the focus did not return to the about link" >&2; exit 1; }
quit_through_close_button

# 5. Quit with the Settings menu open: nothing may hang or crash.
start_program
open_settings_menu
import -window root "${screenshot%.png}-menu.png"
kill -INT "$pid"
exited() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 30 exited || { echo "the program did not quit with its menu open" >&2; exit 1; }
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "the program exited with status $status with its menu open" >&2; exit 1; }
echo "contact followed the drag; the folder reveal made the folder; the About card opened, scanned, closed"
echo "and gave the focus back; the program quit cleanly with a menu open"
