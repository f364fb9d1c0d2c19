#!/usr/bin/env bash
# Installs into a temporary home folder (and stages a system install under a
# temporary DESTDIR), checks that everything lands where hosts and desktops
# look and works from there, that a reinstall changes nothing, that a wrong
# option changes nothing, and that --uninstall restores the folders exactly,
# keeping what others put there.
#   install-test.sh scripts/install BUILD_DIR
set -euo pipefail

install_script="$1"
# The user-level layout under the temporary home, whatever this session uses.
unset XDG_DATA_HOME
export JANGLEBOLT_BUILD_DIR="$2"
artefacts="$JANGLEBOLT_BUILD_DIR/shells/Janglebolt_artefacts/Release"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home"
stage="$work/stage"
mkdir -p "$home/.vst3/Other.vst3" "$home/.local/bin" "$stage"
echo "someone else's" > "$home/.vst3/Other.vst3/module"
echo "someone else's" > "$home/.local/bin/other-tool"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
snapshot() {
    (cd "$1" && find . -print0 | sort -z | xargs -0 -I{} sh -c 'if [ -f "{}" ]; then echo "{} $(md5sum < "{}")"; else echo "{}"; fi')
}
before="$(snapshot "$home")"

# A wrong option is refused and touches nothing.
status=0
HOME="$home" "$install_script" --sytem > /dev/null 2> "$work/error" || status=$?
[ "$status" = 1 ] || fail "a wrong option exited with $status, not 1"
grep -q "unknown option: --sytem" "$work/error" || fail "a wrong option gave no clear message"
[ "$(snapshot "$home")" = "$before" ] || fail "a wrong option changed the home folder"

HOME="$home" "$install_script" > /dev/null
diff -r "$artefacts/VST3/Janglebolt.vst3" "$home/.vst3/Janglebolt.vst3" || fail "VST3 bundle differs from the build's"
diff -r "$artefacts/LV2/Janglebolt.lv2" "$home/.lv2/Janglebolt.lv2" || fail "LV2 bundle differs from the build's"
[ -x "$home/.local/bin/janglebolt" ] || fail "standalone program not installed"
cmp -s "$artefacts/Standalone/Janglebolt" "$home/.local/bin/janglebolt" || fail "standalone program differs"
"$home/.local/bin/janglebolt-render" --list-presets | grep -q "Loose Bridge" || fail "installed renderer does not run"
LV2_PATH="$home/.lv2" lv2ls | grep -qx "https://pellmoorworks.com/plugins/janglebolt" \
    || fail "lv2ls does not find the installed LV2 bundle"

share="$home/.local/share"
for path in icons/hicolor/16x16/apps/works.pellmoor.janglebolt.png \
    icons/hicolor/256x256/apps/works.pellmoor.janglebolt.png \
    icons/hicolor/scalable/apps/works.pellmoor.janglebolt.svg \
    metainfo/works.pellmoor.janglebolt.metainfo.xml man/man1/janglebolt-render.1; do
    [ -s "$share/$path" ] || fail "user install has no $path"
done
[ -x "$home/.local/bin/janglebolt-snapshot" ] || fail "snapshot tool not installed"
# man finds pages next to the programs' folder on the search path.
found="$(HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" MANPATH= man -w janglebolt-render 2> /dev/null || true)"
[ "$found" = "$share/man/man1/janglebolt-render.1" ] || fail "man -w janglebolt-render gave '$found'"

entry="$share/applications/works.pellmoor.janglebolt.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Name=Janglebolt" "$entry" || fail "desktop entry has no name"
grep -qx "Type=Application" "$entry" || fail "desktop entry is not an application"
exec_line="$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")"
[ "$exec_line" = "$home/.local/bin/janglebolt" ] || fail "desktop entry starts '$exec_line'"

after_install="$(snapshot "$home")"
HOME="$home" "$install_script" > /dev/null
[ "$(snapshot "$home")" = "$after_install" ] || fail "a second install changed the result"

HOME="$home" "$install_script" --uninstall > /dev/null
if [ "$(snapshot "$home")" != "$before" ]; then
    diff <(echo "$before") <(snapshot "$home") >&2 || true
    fail "uninstall did not restore the home folder exactly"
fi
HOME="$home" "$install_script" --uninstall | grep -q "Nothing to uninstall" || fail "a second uninstall was not a no-op"

# The system layout, staged for a packager.
DESTDIR="$stage" HOME="$home" "$install_script" --system > /dev/null
for path in usr/local/lib/vst3/Janglebolt.vst3/Contents/x86_64-linux/Janglebolt.so \
    usr/local/lib/lv2/Janglebolt.lv2/manifest.ttl usr/local/bin/janglebolt usr/local/bin/janglebolt-render \
    usr/local/share/applications/works.pellmoor.janglebolt.desktop usr/local/bin/janglebolt-snapshot \
    usr/local/share/icons/hicolor/48x48/apps/works.pellmoor.janglebolt.png \
    usr/local/share/man/man1/janglebolt.1 usr/local/share/metainfo/works.pellmoor.janglebolt.metainfo.xml; do
    [ -e "$stage/$path" ] || fail "system install has no $path"
done
grep -qx 'Exec="/usr/local/bin/janglebolt"' "$stage/usr/local/share/applications/works.pellmoor.janglebolt.desktop" \
    || fail "system desktop entry does not start /usr/local/bin/janglebolt"
[ "$(snapshot "$home")" = "$before" ] || fail "a system install touched the home folder"
DESTDIR="$stage" "$install_script" --system --uninstall > /dev/null
[ -z "$(ls -A "$stage")" ] || fail "system uninstall left $(cd "$stage" && find . -mindepth 1 | head -n 3)"

echo "install, reinstall, uninstall and the staged system install all behaved"
