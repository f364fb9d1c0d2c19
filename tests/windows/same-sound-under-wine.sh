#!/usr/bin/env bash
# The Windows renderer under wine against the Linux renderer, sample by
# sample, on the demo loop and on 20 s of it (the loop five times):
#   - the default sound, Paper scraping at contact 0.9, and the factory
#     preset "Wire Ghost" with another block size, 24-bit output and a tail
#     come out bit-identical, and the state and preset files both renderers
#     save are the same bytes;
#   - Sheet Metal rattling (weight 0.9, tightness 0.1, decay 1500 ms) stays
#     within 1e-4 of the Linux output over 20 s (measured: 3.8e-5 where the
#     loop restarts, 6e-8 elsewhere; the gap does not grow);
#   - the factory preset "Loose Panel" is chaotic: the two outputs part after
#     0.22 s and stay apart (the texture differs by about -27 dB against the
#     signal), so only its level is compared: every second within 0.1 dB
#     (measured: 0.002 dB).
# The outputs differ only through tanh, which the surface calls once a
# sample: Windows' (msvcrt's; under wine, wine's) and glibc's disagree in the
# last place on about one input in ten, and collisions magnify that.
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

python3 - "$demo_loop" "$work/loop-20s.wav" << 'PYTHON'
import sys, wave
with wave.open(sys.argv[1]) as source:
    params, frames = source.getparams(), source.readframes(source.getnframes())
with wave.open(sys.argv[2], "wb") as target:
    target.setparams(params)
    target.writeframes(frames * 5)
PYTHON

failures=0
# render NAME INPUT [OPTION]...: the same command on both systems, each
# writing NAME.wav into a folder of its own. Options naming files take
# @FOLDER@ for that folder, so that saved files carry the same names.
render() {
    local name="$1" input="$2"
    shift 2
    local linux_options=() windows_options=() option
    for option in "$@"; do
        linux_options+=("${option//@FOLDER@/$work/linux/}")
        windows_options+=("${option//@FOLDER@/$(windows_path "$work/windows")\\}")
    done
    "$linux_renderer" "$input" "$work/linux/$name.wav" "${linux_options[@]}"
    "$wine_program" "$(windows_path "$windows_renderer")" "$(windows_path "$input")" \
        "$(windows_path "$work/windows")\\$name.wav" "${windows_options[@]}"
    echo "== $name: $*"
}
# expect NAME CHECK...: compares NAME.wav of both systems with wav-check.py.
expect() {
    local name="$1"
    shift
    if ! python3 "$tests/wav-check.py" compare "$work/linux/$name.wav" "$work/windows/$name.wav" "$@"; then
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}
same_file() {
    if cmp "$work/linux/$1" "$work/windows/$1"; then
        echo "identical: $1"
    else
        echo "FAIL $1 differs between the systems"
        failures=$((failures + 1))
    fi
}

render default "$demo_loop"
expect default
render paper-scrape "$demo_loop" --set material=Paper --set behavior=Scrape --set contact=0.9
expect paper-scrape
render options "$demo_loop" --preset "Wire Ghost" --block 100 --bits 24 --tail 0.5 \
    --save-state @FOLDER@saved.state --save-preset @FOLDER@saved.janglebolt
expect options
same_file saved.state
same_file saved.janglebolt
render sheet-metal-rattle "$work/loop-20s.wav" --set "material=Sheet Metal" --set behavior=Rattle \
    --set weight=0.9 --set tightness=0.1 --set decay=1500
expect sheet-metal-rattle --at 1 --at 19 --bound 1e-4
render loose-panel "$work/loop-20s.wav" --preset "Loose Panel"
expect loose-panel --at 1 --at 19 --level-within 0.1

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "Windows and Linux render the same sound"
