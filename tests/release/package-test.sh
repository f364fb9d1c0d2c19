#!/usr/bin/env bash
# Installs the built Debian package as a user would (apt-get install ./FILE),
# checks that hosts, the shell and man find what it ships and that its
# renderer sounds exactly like the source build's, then purges it and checks
# that nothing of it is left.
#   tests/package/package-test.sh PACKAGE.deb BUILD_DIR
# Needs root (or sudo); refuses to touch a Janglebolt package that is
# already installed.
set -euo pipefail

deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build_dir="$(cd "$2" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

if dpkg-query -W -f='${Status}' janglebolt 2> /dev/null | grep -q "installed"; then
    echo "a janglebolt package is already installed here; the package test leaves it alone" >&2
    exit 1
fi

work="$(mktemp -d)"
cleanup() {
    "${sudo_cmd[@]}" apt-get purge -y -qq janglebolt > /dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq "$deb" > "$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install $deb failed"
}
dpkg-query -W -f='${Status}' janglebolt | grep -q "install ok installed" || fail "the package is not installed"
dpkg -L janglebolt | sort > "$work/files"

for path in /usr/bin/janglebolt /usr/bin/janglebolt-render /usr/bin/janglebolt-render-farm /usr/bin/janglebolt-snapshot \
    /usr/lib/vst3/Janglebolt.vst3/Contents/x86_64-linux/Janglebolt.so /usr/lib/lv2/Janglebolt.lv2/manifest.ttl \
    /usr/share/applications/works.pellmoor.janglebolt.desktop \
    /usr/share/metainfo/works.pellmoor.janglebolt.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/works.pellmoor.janglebolt.png \
    /usr/share/icons/hicolor/scalable/apps/works.pellmoor.janglebolt.svg \
    /usr/share/man/man1/janglebolt-render-farm.1.gz /usr/share/doc/janglebolt/copyright; do
    grep -qx "$path" "$work/files" || fail "the package does not ship $path"
done

# What a Linux host sees: the LV2 world (no user folders) and a VST3 scan of
# the system folder.
env -u LV2_PATH HOME="$work" lv2ls | grep -qx "https://pellmoorworks.com/plugins/janglebolt" \
    || fail "lv2ls does not list the installed LV2 plug-in"
# Debian's LV2 validator on the installed bundle, and the library's exports:
# the descriptor functions only.
if command -v lv2_validate > /dev/null; then
    (cd /usr/lib/lv2/Janglebolt.lv2 && lv2_validate ./*.ttl) > "$work/validate.log" 2>&1 || true
    grep -q "Found 0 errors" "$work/validate.log" || { cat "$work/validate.log" >&2; fail "lv2_validate finds errors in the installed bundle"; }
fi
exports="$(nm -D --defined-only /usr/lib/lv2/Janglebolt.lv2/libJanglebolt.so | awk '{ print $NF }' | sort | tr '\n' ' ')"
[ "$exports" = "lv2_descriptor lv2ui_descriptor " ] || fail "the installed LV2 library exports $exports"
JANGLEBOLT_VST3_SCAN_FOLDER=/usr/lib/vst3 HOME="$work" \
    "$build_dir/tests/host/janglebolt_host_tests_artefacts/Release/janglebolt_host_tests" --gtest_filter='Vst3FolderScan.*' > "$work/scan.log" 2>&1 || {
    cat "$work/scan.log" >&2
    fail "a VST3 scan of /usr/lib/vst3 did not find and load Janglebolt"
}

# The renderer on the search path, and the same bytes as the source build.
[ "$(command -v janglebolt-render)" = /usr/bin/janglebolt-render ] || fail "janglebolt-render is not on the PATH"
(cd "$work" && HOME="$work" janglebolt-render "$root/examples/demo-loop.wav" packaged.wav > /dev/null) \
    || fail "the packaged renderer failed"
HOME="$work" "$build_dir/tools/janglebolt-render" "$root/examples/demo-loop.wav" "$work/built.wav" > /dev/null
cmp "$work/packaged.wav" "$work/built.wav" || fail "the packaged renderer's demo render differs from the source build's"

# The documentation, where users look for it.
[ "$(man -w janglebolt-render)" = /usr/share/man/man1/janglebolt-render.1.gz ] || fail "man -w janglebolt-render finds no page"
[ "$(janglebolt --version)" = "Janglebolt $(dpkg-query -W -f='${Version}' janglebolt | sed 's/-[^-]*$//')" ] \
    || fail "janglebolt --version does not give the package's version"
desktop-file-validate /usr/share/applications/works.pellmoor.janglebolt.desktop || fail "the desktop entry does not validate"

"${sudo_cmd[@]}" apt-get purge -y -qq janglebolt > /dev/null 2>&1 || fail "apt-get purge failed"
! dpkg-query -W -f='${Status}' janglebolt 2> /dev/null | grep -q "installed" || fail "the package is still installed"
left=()
while IFS= read -r path; do
    # Folders the system shares (/usr/bin, /usr/share/man/man1, ...) stay.
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        left+=("$path")
    fi
done < "$work/files"
for bundle in /usr/lib/vst3/Janglebolt.vst3 /usr/lib/lv2/Janglebolt.lv2 /usr/share/doc/janglebolt; do
    [ -e "$bundle" ] && left+=("$bundle")
done
[ "${#left[@]}" = 0 ] || fail "the purge left ${left[*]}"

echo "package installed, found by lv2ls, valid for lv2_validate, a VST3 scan, the shell and man, rendered the same bytes, purged clean"
