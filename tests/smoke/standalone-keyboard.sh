#!/usr/bin/env bash
# End to end with the keyboard alone, in a real (virtual) X window: a click on
# the panel's background, then Tab to Mix, Right three times and Page Up once;
# the saved settings must show Mix three whole percents higher and then at the
# next tenth (each key lands on a round value). The screenshot shows the focus
# ring on Mix.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh" "$@"

# 1. A first run saves the state the keys start from.
start_program
quit_through_close_button
before="$(saved_value mix)"

# 2. Between the contact display and the sliders the panel has nothing to
#    click: the press gives the panel the keyboard focus and shows no ring.
start_program
xdotool mousemove $((panel_x + 700)) $((panel_y + 472)) click 1
sleep 0.3
# With nothing to undo yet, Undo and Redo are passed by: Mix is the 27th stop.
for _ in $(seq 1 27); do
    xdotool key --clearmodifiers Tab
    sleep 0.05
done
xdotool key --clearmodifiers Right Right Right Prior
sleep 0.5
import -window root "$screenshot"
quit_through_close_button

after="$(saved_value mix)"
echo "mix before $before, after Tab to Mix, three Right and one Page Up $after"
python3 - "$before" "$after" << 'PY'
import sys
before, after = float(sys.argv[1]), float(sys.argv[2])
import math
arrows = math.floor(before * 100 + 1e-3) / 100 + 0.03
expected = min(1.0, math.floor(arrows * 10 + 1e-3) / 10 + 0.1)
if abs(after - expected) > 1e-4:
    sys.exit(f"mix is {after}, expected {expected}")
PY
echo "keyboard edits reached the saved settings"
