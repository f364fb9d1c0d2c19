#!/usr/bin/env bash
# The Windows renderer under wine against the Linux renderer, sample by
# sample, on the demo loop:
#   - the default sound and Paper scraping at contact 0.9 come out
#     bit-identical;
#   - Sheet Metal rattling (weight 0.9, tightness 0.1, decay 1500 ms), over
#     20 s of the loop, stays within 1e-4 (-78 dB against its peak) of the
#     Linux output. Its collisions magnify the one- or two-unit differences
#     between the two systems' tanh (msvcrt's against glibc's); we measured a
#     largest difference of 3.8e-5 where the loop restarts and 6e-8 elsewhere,
#     and the gap does not grow with time.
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
mkdir -p "$work"

# 20 seconds: the demo loop five times over.
python3 - "$demo_loop" "$work/loop-20s.wav" << 'PYTHON'
import sys, wave
with wave.open(sys.argv[1]) as source:
    params, frames = source.getparams(), source.readframes(source.getnframes())
with wave.open(sys.argv[2], "wb") as target:
    target.setparams(params)
    target.writeframes(frames * 5)
PYTHON

failures=0
# compare NAME INPUT BOUND [OPTION]...: renders on both systems; a bound of 0
# asks for identical files.
compare() {
    local name="$1" input="$2" bound="$3"
    shift 3
    "$linux_renderer" "$input" "$work/$name-linux.wav" "$@"
    "$wine_program" "$(windows_path "$windows_renderer")" "$(windows_path "$input")" \
        "$(windows_path "$work")\\$name-windows.wav" "$@"
    echo "== $name: $*"
    local verdict=0
    if [ "$bound" = 0 ]; then
        python3 "$tests/wav-check.py" compare "$work/$name-linux.wav" "$work/$name-windows.wav" || verdict=$?
    else
        python3 "$tests/wav-check.py" compare "$work/$name-linux.wav" "$work/$name-windows.wav" \
            --at 1 --at 19 --bound "$bound" || verdict=$?
    fi
    if [ "$verdict" != 0 ]; then
        echo "FAIL $name: the Windows output is not within $bound of the Linux output (0: identical)"
        failures=$((failures + 1))
    fi
}

compare default "$demo_loop" 0
compare paper-scrape "$demo_loop" 0 --set material=Paper --set behavior=Scrape --set contact=0.9
compare sheet-metal-rattle-20s "$work/loop-20s.wav" 1e-4 --set "material=Sheet Metal" --set behavior=Rattle \
    --set weight=0.9 --set tightness=0.1 --set decay=1500

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "Windows and Linux render the same sound"
