#!/usr/bin/env bash
# The Windows renderer under wine against the Linux renderer, byte for byte:
# every factory preset, the chaotic Sheet Metal rattle over 20 s (the demo
# loop five times), mono and stereo, 44.1, 48 and 96 kHz, Auto Gain on and
# off, two block sizes, 24-bit output with a tail, and the state and preset
# files both save. The sound's maths are the same deterministic functions on
# both systems, so nothing may differ, not even in the last bit.
#   same-sound-under-wine.sh LINUX_RENDERER WINDOWS_RENDERER.exe DEMO_LOOP.wav WORK_FOLDER
# Exits 77 (skipped) when the Linux renderer has not been built.
set -euo pipefail

linux_renderer="$1"
windows_renderer="$(realpath "$2")"
demo_loop="$(realpath "$3")"
work="$4"
tests="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ ! -x "$linux_renderer" ]; then
    echo "skipped: no Linux renderer at $linux_renderer (build it first: scripts/run or scripts/test)"
    exit 77
fi
source "$tests/wine-session.sh"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"

python3 - "$demo_loop" "$work" << 'PYTHON'
import array, sys, wave
with wave.open(sys.argv[1]) as source:
    params, frames = source.getparams(), source.readframes(source.getnframes())
work = sys.argv[2]
with wave.open(work + "/loop-20s.wav", "wb") as target:
    target.setparams(params)
    target.writeframes(frames * 5)
# The loop's left channel alone, and the loop relabelled at other rates (the
# renderer takes the rate from the file; what matters is that both systems
# get the same file).
samples = array.array("h", frames)
with wave.open(work + "/loop-mono.wav", "wb") as target:
    target.setparams(params._replace(nchannels=1))
    target.writeframes(samples[0::2].tobytes())
for rate in (48000, 96000):
    with wave.open(f"{work}/loop-{rate}.wav", "wb") as target:
        target.setparams(params._replace(framerate=rate))
        target.writeframes(frames)
PYTHON

failures=0
compared=0
# render NAME INPUT [OPTION]...: the same command on both systems, each
# writing NAME.wav into a folder of its own, then compares the two files
# byte for byte. Options naming files take @FOLDER@ for that folder, so that
# saved files carry the same names.
render() {
    local name="$1" input="$2"
    shift 2
    local linux_options=() windows_options=() option
    for option in "$@"; do
        linux_options+=("${option//@FOLDER@/$work/linux/}")
        windows_options+=("${option//@FOLDER@/$(windows_path "$work/windows")\\}")
    done
    "$linux_renderer" "$input" "$work/linux/$name.wav" "${linux_options[@]}" > /dev/null
    "$wine_program" "$(windows_path "$windows_renderer")" "$(windows_path "$input")" \
        "$(windows_path "$work/windows")\\$name.wav" "${windows_options[@]}" > /dev/null
    same_file "$name.wav" "$(basename "$input") $*"
}
same_file() {
    compared=$((compared + 1))
    if cmp -s "$work/linux/$1" "$work/windows/$1"; then
        echo "identical: $1 (${2:-})"
    else
        echo "FAIL $1 differs between the systems (${2:-})"
        python3 "$tests/wav-check.py" compare "$work/linux/$1" "$work/windows/$1" 2>&1 | tail -n 2 || true
        failures=$((failures + 1))
    fi
}

while read -r preset; do
    render "preset-${preset// /-}" "$demo_loop" --preset "$preset"
done < <("$linux_renderer" --list-presets | head -n 8)
render sheet-metal-rattle "$work/loop-20s.wav" --set "material=Sheet Metal" --set behavior=Rattle \
    --set weight=0.9 --set tightness=0.1 --set decay=1500
render loose-panel-mono "$work/loop-mono.wav" --preset "Loose Panel"
render loose-panel-48k "$work/loop-48000.wav" --preset "Loose Panel"
render loose-panel-96k "$work/loop-96000.wav" --preset "Loose Panel"
render loose-panel-no-auto-gain "$demo_loop" --preset "Loose Panel" --set autoGain=off
render loose-panel-block-100 "$demo_loop" --preset "Loose Panel" --block 100
render paper-scrape "$demo_loop" --set material=Paper --set behavior=Scrape --set contact=0.9
render options "$demo_loop" --preset "Wire Ghost" --block 100 --bits 24 --tail 0.5 \
    --save-state @FOLDER@saved.state --save-preset @FOLDER@saved.janglebolt
same_file saved.state "the saved state"
same_file saved.janglebolt "the saved preset"

if [ "$failures" -gt 0 ]; then
    echo "$failures of $compared files differ"
    exit 1
fi
echo "Windows and Linux give the same bytes: $compared of $compared files"
