#!/usr/bin/env bash
# The aarch64 renderer under qemu-aarch64 against the x86-64 renderer of the
# same tree, byte for byte: the eight factory presets, the chaotic Sheet
# Metal rattle over 20 s (the demo loop five times), and the other roads
# through the processor (block sizes 64 and 1000, a tail with 24-bit output,
# Listen held, host bypass, no preset at all, a FLAC input). The sound's maths
# are the same deterministic functions on both processors and nothing is
# built with fused multiply-adds, so nothing may differ, not even in the last
# bit. Writes the table of hashes to WORK_FOLDER/byte-table.txt.
#   same-bytes-as-x86-64.sh X86_64_RENDERER AARCH64_RENDERER DEMO_LOOP.wav WORK_FOLDER
# JANGLEBOLT_QEMU names the runner (scripts/qemu-aarch64); JANGLEBOLT_JOBS
# renders run side by side (2). Exits 77 (skipped) when the x86-64 renderer
# has not been built.
set -euo pipefail

x86_renderer="$1"
arm_renderer="$(realpath "$2")"
demo_loop="$(realpath "$3")"
work="$4"
qemu="${JANGLEBOLT_QEMU:?JANGLEBOLT_QEMU must name scripts/qemu-aarch64}"
parallel="${JANGLEBOLT_JOBS:-2}"
if [ ! -x "$x86_renderer" ]; then
    echo "skipped: no x86-64 renderer at $x86_renderer (build it first: scripts/setup)"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/x86_64" "$work/aarch64" "$work/inputs"

python3 - "$demo_loop" "$work/inputs" << 'PYTHON'
import sys, wave
with wave.open(sys.argv[1]) as source:
    params, frames = source.getparams(), source.readframes(source.getnframes())
with wave.open(sys.argv[2] + "/loop-20s.wav", "wb") as target:
    target.setparams(params)
    target.writeframes(frames * 5)
PYTHON

# The cases, one a line: NAME|INPUT|OPTIONS (options split on spaces; a
# value with spaces takes + for each space).
cases="$work/cases.txt"
: > "$cases"
mapfile -t presets < <("$x86_renderer" --list-presets | head -n 8)
[ "${#presets[@]}" = 8 ] || { echo "FAIL: expected eight factory presets, got ${#presets[@]}" >&2; exit 1; }
for preset in "${presets[@]}"; do
    echo "preset-${preset// /-}|$demo_loop|--preset ${preset// /+}" >> "$cases"
done
{
    echo "sheet-metal-rattle-20s|$work/inputs/loop-20s.wav|--set material=Sheet+Metal --set behavior=Rattle --set weight=0.9 --set tightness=0.1 --set decay=1500"
    echo "loose-panel-block-64|$demo_loop|--preset Loose+Panel --block 64"
    echo "loose-panel-block-1000|$demo_loop|--preset Loose+Panel --block 1000"
    echo "wire-ghost-tail-24-bit|$demo_loop|--preset Wire+Ghost --tail 0.5 --bits 24"
    echo "loose-panel-listen|$demo_loop|--preset Loose+Panel --listen"
    echo "loose-panel-bypassed|$demo_loop|--preset Loose+Panel --bypassed"
    echo "no-preset|$demo_loop|"
} >> "$cases"
if command -v sox > /dev/null && sox "$demo_loop" "$work/inputs/demo-loop.flac" 2> /dev/null; then
    echo "loose-panel-flac-input|$work/inputs/demo-loop.flac|--preset Loose+Panel" >> "$cases"
else
    echo "note: sox cannot write FLAC here; the FLAC input case is left out"
fi

# render_case MACHINE LINE: one case on one processor.
render_case() {
    local machine="$1" line="$2" name input options option arguments=()
    IFS='|' read -r name input options <<< "$line"
    for option in $options; do
        arguments+=("${option//+/ }")
    done
    if [ "$machine" = x86_64 ]; then
        "$x86_renderer" "$input" "$work/x86_64/$name.wav" "${arguments[@]}" < /dev/null > /dev/null
    else
        "$qemu" "$arm_renderer" "$input" "$work/aarch64/$name.wav" "${arguments[@]}" < /dev/null > /dev/null
    fi
}
export -f render_case
export x86_renderer arm_renderer qemu work

start=$SECONDS
while IFS= read -r line; do
    render_case x86_64 "$line"
done < "$cases"
echo "x86-64 renders: $((SECONDS - start)) s"
start=$SECONDS
# xargs ends with the first failure's status; each qemu run ends its own group.
tr '\n' '\0' < "$cases" | xargs -0 -P "$parallel" -I{} bash -c 'render_case aarch64 "$1"' _ {}
echo "aarch64 renders under qemu: $((SECONDS - start)) s ($parallel at a time)"

failures=0
compared=0
table="$work/byte-table.txt"
printf '%-28s %-64s %-64s\n' case "x86-64 sha256" "aarch64 sha256" > "$table"
while IFS='|' read -r name _; do
    compared=$((compared + 1))
    x86_hash="$(sha256sum < "$work/x86_64/$name.wav" | cut -d' ' -f1)"
    arm_hash="$(sha256sum < "$work/aarch64/$name.wav" | cut -d' ' -f1)"
    printf '%-28s %-64s %-64s\n' "$name" "$x86_hash" "$arm_hash" >> "$table"
    if [ "$x86_hash" = "$arm_hash" ]; then
        echo "identical: $name.wav"
    else
        echo "FAIL $name.wav differs between x86-64 and aarch64"
        python3 "$(dirname "${BASH_SOURCE[0]}")/../windows/wav-check.py" compare \
            "$work/x86_64/$name.wav" "$work/aarch64/$name.wav" 2>&1 | tail -n 2 || true
        failures=$((failures + 1))
    fi
done < "$cases"
cat "$table"

if [ "$failures" -gt 0 ]; then
    echo "$failures of $compared files differ"
    exit 1
fi
echo "x86-64 and aarch64 give the same bytes: $compared of $compared files"
