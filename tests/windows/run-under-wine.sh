#!/usr/bin/env bash
# Runs the Windows VST3 smoke host under wine on the given bundle.
#   run-under-wine.sh janglebolt-vst3-smoke.exe Janglebolt.vst3
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

host="$1"
bundle="$2"
[ -f "$bundle/Contents/x86_64-win/Janglebolt.vst3" ] || { echo "no module in $bundle" >&2; exit 1; }

"$wine_program" "$(windows_path "$host")" "$(windows_path "$bundle")" | tr -d '\r'
