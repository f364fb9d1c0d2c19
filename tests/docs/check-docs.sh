#!/usr/bin/env bash
# Fails when the manual's pictures or sound examples no longer show what the
# product draws and plays: makes them all again with scripts/docs into a
# temporary folder and compares them with those in docs/.
#
# Pictures are compared by their decoded pixels, every pixel exactly.
# Sounds are compared by their decoded samples, every sample exactly: each
# fresh render goes through the same encoder with the same settings, and the
# encoder and decoder are deterministic, so an unchanged renderer gives the
# same samples. Comparing the stored sound with the raw render instead would
# need a tolerance for the codec, and at the quality the examples use the
# codec's waveform error is as large as the effect's own share of the sound,
# so such a test could not tell a wrong sound from a right one.
#
#   check-docs.sh SNAPSHOT_TOOL RENDER_TOOL
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export JANGLEBOLT_SNAPSHOT="$1" JANGLEBOLT_RENDER="$2"

fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
"$root/scripts/docs" --no-build --out "$fresh"

listed() { (cd "$1" && find editor.png images sounds -type f | sort); }
problems=0
report() { echo "STALE: $*"; problems=$((problems + 1)); }

while read -r name; do
    [ -e "$root/docs/$name" ] || report "docs/$name is missing: scripts/docs makes it"
done < <(listed "$fresh")
while read -r name; do
    [ -e "$fresh/$name" ] || report "docs/$name is no longer made by scripts/docs"
done < <(listed "$root/docs")

while read -r name; do
    [ -e "$root/docs/$name" ] || continue
    case "$name" in
        *.png)
            # compare prints the number of differing pixels; exit 0 means none.
            if ! differing="$(compare -metric AE "$root/docs/$name" "$fresh/$name" null: 2>&1)"; then
                report "docs/$name differs from what the snapshot tool draws now ($differing pixels)"
            fi
            ;;
        *.ogg)
            oggdec --quiet --raw --bits 16 -o "$fresh/stored.raw" "$root/docs/$name"
            oggdec --quiet --raw --bits 16 -o "$fresh/now.raw" "$fresh/$name"
            if ! cmp --quiet "$fresh/stored.raw" "$fresh/now.raw"; then
                report "docs/$name does not decode to the samples of the renderer's output now" \
                       "($(stat -c %s "$fresh/stored.raw") against $(stat -c %s "$fresh/now.raw") bytes of samples)"
            fi
            ;;
    esac
done < <(listed "$fresh")

if [ "$problems" -gt 0 ]; then
    echo "$problems file(s) of docs/ are stale: run scripts/docs, look at the pictures, commit them."
    exit 1
fi
echo "docs/: $(listed "$fresh" | wc -l) pictures and sounds match what the product makes now."
