#!/usr/bin/env bash
# The standalone program never loses a sound. In a real (virtual) X window:
# - SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (terminal closed)
#   quit it as the close button does: status 0, the sound chosen just before
#   is in the settings file (sent at once, before any autosave could run);
# - after a change it writes the sound by itself within a few seconds, so a
#   SIGKILL loses nothing older; an idle program then writes nothing more;
# - a settings file cut off half-way is refused and the program starts from
#   its defaults, and writes a whole file again when it quits.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh" "$@"

# Material button i of the panel (Wire, Sheet Metal, Wood, Paper).
click_material() { xdotool mousemove $((panel_x + 1036)) $((panel_y + 210 + 42 * $1)) click 1; }
settings_file() { find "$home" -name '*.settings' | head -n 1; }

start_program
quit_through_close_button

material=1
for signal in TERM INT HUP; do
    start_program
    click_material "$material"
    sleep 0.3
    kill -s "$signal" "$pid"
    exited() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for 30 exited || { echo "SIG$signal did not end the program" >&2; exit 1; }
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || { echo "SIG$signal: the program exited with status $status, not 0" >&2; exit 1; }
    saved="$(saved_value material)"
    [ "${saved%.*}" = "$material" ] || { echo "SIG$signal: material $saved was saved, not $material" >&2; exit 1; }
    echo "SIG$signal: quit with status 0 and kept material $material"
    material=$((material + 1))
done

# A change is written by itself within the debounce; then the idle program writes nothing.
start_program
click_material 0
written() { [ "$(saved_value material)" = "0.0" ] || [ "$(saved_value material)" = "0" ]; }
wait_for 5 written || { echo "the change was not written within 5 s: material $(saved_value material)" >&2; exit 1; }
before="$(stat -c %Y.%s "$(settings_file)")"
sleep 3.5
after="$(stat -c %Y.%s "$(settings_file)")"
[ "$before" = "$after" ] || { echo "the idle program wrote its settings again" >&2; exit 1; }
kill -s KILL "$pid"
wait "$pid" 2> /dev/null || true
pid=""
saved="$(saved_value material)"
[ "${saved%.*}" = "0" ] || { echo "after SIGKILL the settings hold material $saved, not 0" >&2; exit 1; }
echo "the change was written within the debounce and survived SIGKILL; the idle program wrote nothing"

# A settings file cut off half-way: refused, defaults, no crash.
file="$(settings_file)"
size="$(stat -c %s "$file")"
truncate -s $((size / 2)) "$file"
start_program
quit_through_close_button
python3 -c "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])" "$file" \
    || { echo "the settings file is not whole again after the quit" >&2; exit 1; }
saved="$(saved_value material)"
[ "${saved%.*}" = "0" ] || { echo "a damaged settings file gave material $saved, not the default" >&2; exit 1; }
echo "a settings file cut in half was refused; the program started from defaults and wrote a whole file"
