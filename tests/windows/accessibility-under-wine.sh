#!/usr/bin/env bash
# Reads the Windows standalone's accessibility tree under wine as a screen
# reader would, through UI Automation (janglebolt-uia-dump), and checks what
# it can: the window answers with the product's name as a window. Where
# wine's UI Automation goes further into the tree, the controls must be there
# with their roles (Mix a slider, Wire a radio button, ON a button).
#   accessibility-under-wine.sh Janglebolt.exe janglebolt-uia-dump.exe OUTPUT.txt
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

program="$1"
dump="$2"
output="$3"
trap 'kill "${pid:-}" 2> /dev/null || true; "$wineserver_program" -k 2> /dev/null || true; rm -f "${log:-}"' EXIT
start_janglebolt_window "$program"
sleep 3

status=0
timeout 120 "$wine_program" "$(windows_path "$dump")" Janglebolt > "$output" 2> "$output.err" || status=$?
echo "UI Automation tree (depth|name|control type|value|toggle state), exit $status:"
cat "$output"
grep -v '^[0-9a-f]*:fixme' "$output.err" >&2 || true

# 50032 is UIA_WindowControlTypeId.
if ! grep -q '^0|Janglebolt|50032|' "$output"; then
    echo "the window did not answer UI Automation as the Janglebolt window" >&2
    exit 1
fi
case "$status" in
    0)
        # 50015 slider, 50013 radio button, 50000 button, 50002 check box.
        for expected in '|Mix|50015|' '|Contact display|50015|' '|Wire|50013|' '|Lock Mix|50002|' '|Save|50000|'; do
            if ! grep -qF "$expected" "$output"; then
                echo "the tree lacks $expected" >&2
                exit 1
            fi
        done
        echo "the controls are in the tree with their roles"
        ;;
    5)
        echo "wine's UI Automation stops at the window: a step into the program's tree gets no answer"
        ;;
    *)
        echo "the UI Automation client failed (exit $status)" >&2
        exit 1
        ;;
esac
