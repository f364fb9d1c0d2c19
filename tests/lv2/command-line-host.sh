#!/usr/bin/env bash
# Renders the demo loop through the built LV2 bundle in one of Debian's
# command-line hosts, with Mix at 0.8 and Auto Gain off set as that host's
# users set a plug-in's controls, and compares the result with the
# renderer's (--set mix=0.8 --set autoGain=off): the same samples, later by
# the plug-in's latency, which these hosts do not compensate.
#   command-line-host.sh HOST LV2_BUNDLE RENDERER DEMO_LOOP
# HOST: lv2apply, lv2file, lv2proc, ffmpeg, ecasound or gstreamer.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$#" -eq 4 ] || { echo "usage: $0 HOST LV2_BUNDLE RENDERER DEMO_LOOP" >&2; exit 2; }
host="$1"
bundle="$(realpath "$2")"
renderer="$3"
demo="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
uri="https://pellmoorworks.com/plugins/janglebolt"

work="$(mktemp -d -t janglebolt-lv2-host.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Only the bundle under test, and no user folder, in the host's LV2 world.
export LV2_PATH="$(dirname "$bundle")"
export HOME="$work/home"
mkdir -p "$HOME"

# The same 32-bit float input for the host and the renderer, so that both
# read the same samples whatever their file readers do with 16 bits.
input="$work/input.wav"
command -v sox > /dev/null || fail "sox is missing"
sox "$demo" -e floating-point -b 32 "$input"

output="$work/host.wav"
case "$host" in
    lv2apply)
        command -v lv2apply > /dev/null || fail "lv2apply (lilv-utils) is missing"
        lv2apply -i "$input" -o "$output" -c mix 0.8 -c autoGain 0 "$uri"
        ;;
    lv2file)
        command -v lv2file > /dev/null || fail "lv2file is missing"
        lv2file -i "$input" -o "$output" -p mix:0.8 -p autoGain:0 "$uri" > "$work/lv2file.log" 2>&1 \
            || { cat "$work/lv2file.log" >&2; fail "lv2file failed"; }
        ;;
    lv2proc)
        command -v lv2proc > /dev/null || fail "lv2proc is missing"
        lv2proc -i "$input" -o "$output" -c mix:0.8 -c autoGain:0 "$uri"
        ;;
    ffmpeg)
        command -v ffmpeg > /dev/null || fail "ffmpeg is missing"
        ffmpeg -nostdin -hide_banner -loglevel error -y -i "$input" \
            -af "lv2=p=${uri//:/\\\\:}:c=mix=0.8|autoGain=0" -c:a pcm_f32le "$output"
        ;;
    ecasound)
        command -v ecasound > /dev/null || fail "ecasound is missing"
        # Every control port in order, the latency output included (ecasound
        # lists it too and leaves unnamed ports at 0, not at their defaults).
        ecasound -q -f:f32_le,2,44100 -i "$input" -o "$output" \
            "-elv2:$uri,0.64,0.57,0.36,420,0,0.48,80,12000,0,0,0.8,0,0,0,0,0,1" > "$work/ecasound.log" 2>&1 \
            || { cat "$work/ecasound.log" >&2; fail "ecasound failed"; }
        ;;
    gstreamer)
        command -v gst-launch-1.0 > /dev/null || fail "gst-launch-1.0 is missing"
        export GST_REGISTRY="$work/gstreamer-registry.bin"
        element="pellmoorworks-com-plugins-janglebolt"
        gst-inspect-1.0 "$element" > /dev/null 2>&1 || fail "GStreamer's lv2 elements have no $element"
        # GStreamer gives every switch the default false, the host's bypass
        # (enabled) too, so it is switched on here.
        gst-launch-1.0 -q filesrc location="$input" ! wavparse ! audioconvert \
            ! "$element" enabled=true mix=0.8 autoGain=false \
            ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$output"
        ;;
    *)
        fail "unknown host $host"
        ;;
esac
[ -s "$output" ] || fail "$host wrote nothing"

rendered="$work/rendered.wav"
"$renderer" "$input" "$rendered" --bits 32 --set mix=0.8 --set autoGain=off --json > "$work/render.json" \
    || fail "the renderer failed"
latency="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["latencySamples"])' "$work/render.json")"
python3 "$here/../hosts/compare-delayed.py" "$output" "$rendered" "$latency" 0 \
    || fail "$host's render is not the renderer's delayed by $latency samples"
echo "PASS: $host renders the demo loop through the LV2 plug-in as the renderer does, $latency samples later"
