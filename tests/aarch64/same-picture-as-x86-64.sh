#!/usr/bin/env bash
# The editor drawn by the aarch64 snapshot tool under qemu-aarch64 against
# the x86-64 one of the same tree, byte for byte, at scales 1 and 1.5 after
# the demo loop has played through the processor: the same fonts, layout,
# meters and contact display, the same PNG.
#   same-picture-as-x86-64.sh X86_64_SNAPSHOT AARCH64_SNAPSHOT DEMO_LOOP.wav WORK_FOLDER
# JANGLEBOLT_QEMU names the runner (scripts/qemu-aarch64). Exits 77
# (skipped) when the x86-64 tool has not been built.
set -euo pipefail

x86_tool="$1"
arm_tool="$2"
demo_loop="$3"
work="$4"
qemu="${JANGLEBOLT_QEMU:?JANGLEBOLT_QEMU must name scripts/qemu-aarch64}"
if [ ! -x "$x86_tool" ]; then
    echo "skipped: no x86-64 snapshot tool at $x86_tool (build it first: scripts/setup)"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"

status=0
for scale in 1 1.5; do
    "$x86_tool" "$work/x86_64-$scale.png" --scale "$scale" --input "$demo_loop" < /dev/null > /dev/null
    "$qemu" "$arm_tool" "$work/aarch64-$scale.png" --scale "$scale" --input "$demo_loop" < /dev/null > /dev/null
    if cmp -s "$work/x86_64-$scale.png" "$work/aarch64-$scale.png"; then
        echo "identical: the editor at scale $scale ($(stat -c %s "$work/aarch64-$scale.png") bytes of PNG)"
    else
        echo "FAIL: the aarch64 editor at scale $scale differs from the x86-64 one; both are in $work"
        status=1
    fi
done
exit "$status"
