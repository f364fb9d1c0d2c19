#!/usr/bin/env bash
# The desktop entry and the AppStream description as desktops and software
# centres check them; a warning counts as a failure, as for a distribution.
#   validate-desktop-files.sh FOLDER
set -euo pipefail
folder="$1"
status=0

output="$(desktop-file-validate "$folder/works.pellmoor.janglebolt.desktop" 2>&1)" || status=1
if [ -n "$output" ]; then
    echo "$output"
    status=1
fi

output="$(appstreamcli validate --no-net --no-color "$folder/works.pellmoor.janglebolt.metainfo.xml" 2>&1)" || status=1
if grep -E '^[EW]:' <<< "$output"; then
    status=1
fi

[ "$status" = 0 ] && echo "desktop entry and AppStream description validate without errors or warnings"
exit "$status"
