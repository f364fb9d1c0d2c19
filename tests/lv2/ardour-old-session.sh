#!/usr/bin/env bash
# Opens the Ardour session saved with the earlier release's LV2 plug-in (the
# fixture) in Debian's Ardour with this bundle, saves it, opens the saved
# session and saves it again: the plug-in's saved state must carry the
# fixture's sound each time (the renderer gives the same bytes from the
# fixture's state and from each saved one), Ardour must show the plug-in
# active, and its host bypass must stay off.
#   ardour-old-session.sh LV2_BUNDLE RENDERER DEMO_LOOP FIXTURE
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$#" -eq 4 ] || { echo "usage: $0 LV2_BUNDLE RENDERER DEMO_LOOP FIXTURE" >&2; exit 2; }
bundle="$(realpath "$1")"
renderer="$2"
demo="$3"
fixture="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v ardour7-lua > /dev/null || fail "ardour7-lua (Debian's ardour) is missing"

work="$(mktemp -d -t janglebolt-ardour.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" LV2_PATH="$(dirname "$bundle")"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"
cp -r "$fixture" "$work/session"
# The state a snapshot's plug-in saved: its folder is named in the snapshot.
state_of() {
    local snapshot="$1" output="$2" folder
    folder="$(python3 - "$work/session/$snapshot.ardour" <<'PY'
import sys, xml.etree.ElementTree as tree
for processor in tree.parse(sys.argv[1]).iter("Processor"):
    if processor.get("unique-id") == "https://pellmoorworks.com/plugins/janglebolt":
        lv2 = processor.find("lv2")
        print(f"plugins/{processor.get('id')}/{lv2.get('state-dir')}")
PY
)"
    [ -n "$folder" ] && [ -f "$work/session/$folder/state.ttl" ] || fail "$snapshot names no saved plug-in state"
    python3 "$here/saved-state.py" "$work/session/$folder/state.ttl" "$output"
}

state_of framework-lv2 "$work/fixture.state"
"$renderer" "$demo" "$work/fixture.wav" --state "$work/fixture.state" > /dev/null
"$renderer" "$demo" "$work/default.wav" > /dev/null
cmp -s "$work/fixture.wav" "$work/default.wav" && fail "the fixture holds the default sound"

open_and_save() {
    local from="$1" to="$2"
    SESSION_FOLDER="$work/session" SESSION_SNAPSHOT="$from" SAVE_AS="$to" \
        timeout 120 ardour7-lua "$here/ardour-reopen.lua" > "$work/$to.log" 2>&1 \
        || { cat "$work/$to.log" >&2; fail "Ardour could not open and save $from"; }
    grep -E "^(plugin|control|saved)" "$work/$to.log"
    grep -q "^plugin https://pellmoorworks.com/plugins/janglebolt active true" "$work/$to.log" \
        || fail "Ardour did not load the plug-in active"
    grep -Eq "^control enabled 1(\.0)?$" "$work/$to.log" || fail "Ardour's host bypass is on"
    [ -f "$work/session/$to.ardour" ] || fail "Ardour did not save $to"
    state_of "$to" "$work/$to.state"
    "$renderer" "$demo" "$work/$to.wav" --state "$work/$to.state" > /dev/null
    cmp "$work/fixture.wav" "$work/$to.wav" || fail "the session saved as $to does not keep the fixture's sound"
}

open_and_save framework-lv2 reopened
open_and_save reopened reopened-again
echo "PASS: the session of the earlier LV2 plug-in reopens, and reopens again, with its sound"
