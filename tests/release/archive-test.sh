#!/usr/bin/env bash
# Unpacks the portable Linux archive as a user would, installs it for one
# user with its own install.sh into a temporary home, checks that hosts and
# the shell find everything and that the renderer sounds like the source
# build, then uninstalls and checks the home folder is as before.
#   archive-test.sh ARCHIVE.tar.gz BUILD_DIR
set -euo pipefail

archive="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build_dir="$(cd "$2" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset XDG_DATA_HOME
home="$work/home"
mkdir -p "$home"

tar -xzf "$archive" -C "$work"
top="$work/$(basename "$archive" .tar.gz)"
[ -d "$top" ] || fail "the archive does not unpack into $(basename "$top")/"
for path in install.sh README.txt LICENSE bin/janglebolt bin/janglebolt-render bin/janglebolt-render-farm bin/janglebolt-snapshot \
    lib/vst3/Janglebolt.vst3/Contents/x86_64-linux/Janglebolt.so lib/lv2/Janglebolt.lv2/manifest.ttl \
    share/applications/works.pellmoor.janglebolt.desktop share/man/man1/janglebolt-render.1.gz \
    share/icons/hicolor/256x256/apps/works.pellmoor.janglebolt.png; do
    [ -e "$top/$path" ] || fail "the archive has no $path"
done
! grep -qE "@(VERSION|MACHINE|ARCH)@" "$top/README.txt" || fail "the read-me still holds a placeholder"
[ -z "$(tar -tzvf "$archive" | awk '$2 != "0/0"')" ] || fail "archive members carry an owner other than 0/0"

HOME="$home" "$top/install.sh" > /dev/null
LV2_PATH="$home/.lv2" lv2ls | grep -qx "https://pellmoorworks.com/plugins/janglebolt" || fail "lv2ls does not find the LV2 plug-in"
[ -f "$home/.vst3/Janglebolt.vst3/Contents/x86_64-linux/Janglebolt.so" ] || fail "no VST3 plug-in in ~/.vst3"
HOME="$home" "$home/.local/bin/janglebolt-render" "$root/examples/demo-loop.wav" "$work/archived.wav" > /dev/null
HOME="$home" "$build_dir/tools/janglebolt-render" "$root/examples/demo-loop.wav" "$work/built.wav" > /dev/null
cmp -s "$work/archived.wav" "$work/built.wav" || fail "the archive's renderer renders the demo loop differently"
found="$(HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" MANPATH= man -w janglebolt-render 2> /dev/null || true)"
[ "$found" = "$home/.local/share/man/man1/janglebolt-render.1.gz" ] || fail "man -w janglebolt-render gave '$found'"
grep -qx "Exec=\"$home/.local/bin/janglebolt\"" "$home/.local/share/applications/works.pellmoor.janglebolt.desktop" \
    || fail "the menu entry does not start the installed program"

HOME="$home" "$top/install.sh" --uninstall > /dev/null
[ -z "$(ls -A "$home")" ] || fail "uninstall left $(cd "$home" && find . -mindepth 1 | head -n 5)"
echo "archive unpacked, installed for one user, found by lv2ls and man, rendered the same bytes, uninstalled clean"
