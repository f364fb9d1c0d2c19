#!/usr/bin/env bash
# Checks the cross-built arm64 Debian package and aarch64 archive against the
# amd64 ones of the same tree, as far as this x86-64 machine can: the same
# package name, version and dependencies, the same files in the same places
# (the VST3 module in its aarch64-linux folder), every program and plug-in
# aarch64 code, the LV2 description readable by an LV2 host, and the
# packaged renderer, run under qemu-aarch64, rendering the demo loop to the
# same bytes as the amd64 package's renderer.
#   arm64-package-test.sh AMD64.deb ARM64.deb AMD64_ARCHIVE.tar.gz AARCH64_ARCHIVE.tar.gz
set -euo pipefail

amd64_deb="$1"
arm64_deb="$2"
amd64_archive="$3"
arm64_archive="$4"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(dpkg-deb -f "$arm64_deb" Architecture)" = arm64 ] || fail "$arm64_deb is not an arm64 package"
for field in Package Version Depends Recommends Suggests Section Maintainer Description; do
    [ "$(dpkg-deb -f "$amd64_deb" "$field")" = "$(dpkg-deb -f "$arm64_deb" "$field")" ] \
        || fail "the packages' $field fields differ: $(dpkg-deb -f "$amd64_deb" "$field") / $(dpkg-deb -f "$arm64_deb" "$field")"
done
echo "ok   the control fields agree (Architecture: arm64)"

# The same paths, with the VST3 module's machine folder the only difference.
listing() {
    dpkg-deb -c "$1" | awk '{ print $1, $NF }' | sed 's|/x86_64-linux/|/MACHINE-linux/|; s|/aarch64-linux/|/MACHINE-linux/|' | sort
}
listing "$amd64_deb" > "$work/amd64.txt"
listing "$arm64_deb" > "$work/arm64.txt"
diff "$work/amd64.txt" "$work/arm64.txt" > "$work/diff.txt" || {
    cat "$work/diff.txt" >&2
    fail "the packages hold different files"
}
echo "ok   the same $(wc -l < "$work/arm64.txt") files and folders with the same modes"

dpkg-deb -x "$arm64_deb" "$work/arm64"
dpkg-deb -x "$amd64_deb" "$work/amd64"
elf_count=0
while IFS= read -r -d '' file; do
    header="$(readelf -h "$file" 2> /dev/null)" || continue
    elf_count=$((elf_count + 1))
    grep -q 'Machine:.*AArch64' <<< "$header" || fail "${file#"$work"/arm64} is not aarch64 code"
done < <(find "$work/arm64" -type f -print0)
[ "$elf_count" -ge 5 ] || fail "expected the three programs and two plug-ins, found $elf_count ELF files"
[ -f "$work/arm64/usr/lib/vst3/Janglebolt.vst3/Contents/aarch64-linux/Janglebolt.so" ] \
    || fail "no VST3 module in Contents/aarch64-linux"
echo "ok   $elf_count ELF files, all aarch64"

# An LV2 host finds the plug-in from its description alone.
LV2_PATH="$work/arm64/usr/lib/lv2" lv2ls | grep -qx "https://pellmoorworks.com/plugins/janglebolt" \
    || fail "lv2ls does not list the arm64 package's LV2 plug-in"
descriptions=0
for ttl in "$work/amd64/usr/lib/lv2/Janglebolt.lv2/"*.ttl; do
    descriptions=$((descriptions + 1))
    cmp -s "$ttl" "$work/arm64/usr/lib/lv2/Janglebolt.lv2/$(basename "$ttl")" \
        || fail "the LV2 description $(basename "$ttl") differs between the packages"
done
[ "$descriptions" -gt 0 ] || fail "the amd64 package's LV2 bundle holds no description"
echo "ok   lv2ls lists the LV2 plug-in; its $descriptions description files are the amd64 ones"

"$work/amd64/usr/bin/janglebolt-render" "$root/examples/demo-loop.wav" "$work/amd64.wav" --preset "Loose Panel" > /dev/null
"$root/scripts/qemu-aarch64" "$work/arm64/usr/bin/janglebolt-render" "$root/examples/demo-loop.wav" "$work/arm64.wav" \
    --preset "Loose Panel" < /dev/null > /dev/null
cmp -s "$work/amd64.wav" "$work/arm64.wav" || fail "the packaged renderers render Loose Panel differently"
echo "ok   the packaged aarch64 renderer renders Loose Panel to the amd64 one's bytes"

# The archive: the same files, named for its machine, with a read-me for it.
tar -tzf "$amd64_archive" | sed 's|^Janglebolt-[^/]*-linux-x86_64|TOP|; s|/x86_64-linux/|/MACHINE-linux/|' | sort > "$work/amd64-archive.txt"
tar -tzf "$arm64_archive" | sed 's|^Janglebolt-[^/]*-linux-aarch64|TOP|; s|/aarch64-linux/|/MACHINE-linux/|' | sort > "$work/arm64-archive.txt"
diff "$work/amd64-archive.txt" "$work/arm64-archive.txt" > "$work/diff.txt" || {
    cat "$work/diff.txt" >&2
    fail "the archives hold different files"
}
tar -xzf "$arm64_archive" -C "$work" --wildcards '*/README.txt'
readme="$(find "$work" -path '*linux-aarch64/README.txt')"
grep -q "for Linux (aarch64)" "$readme" && grep -q "_arm64.deb" "$readme" \
    || fail "the aarch64 archive's read-me does not name its machine and package"
echo "ok   the aarch64 archive holds the same $(wc -l < "$work/arm64-archive.txt") entries; its read-me names aarch64 and the arm64 package"
