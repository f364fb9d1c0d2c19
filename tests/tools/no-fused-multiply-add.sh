#!/usr/bin/env bash
# Disassembles the engine and the programs that carry it and fails on any
# fused multiply-add instruction (vfmadd, vfmsub, vfnmadd, vfnmsub and their
# 132/213/231 forms): the sound must round the same on processors without
# FMA. SLEEF's own FMA forms exist in its library but are never linked in;
# the deterministic forms the engine calls have none.
#   no-fused-multiply-add.sh FILE...
set -euo pipefail

failed=0
for file in "$@"; do
    listing="$(objdump -d --no-show-raw-insn "$file")"
    count="$(grep -cE '\svf(n)?m(add|sub)[0-9]{3}' <<< "$listing" || true)"
    if [ "$count" -ne 0 ]; then
        echo "FAIL: $file holds $count fused multiply-add instructions, in:" >&2
        awk '/^[0-9a-f]+ <.*>:$/ { fn = $2 } /\tvf(n)?m(add|sub)[0-9][0-9][0-9]/ { print "  " fn }' <<< "$listing" | sort | uniq -c | head -20 >&2
        failed=1
    else
        echo "ok   $(basename "$file"): no fused multiply-add in $(grep -c '' <<< "$listing") lines of machine code"
    fi
done
exit "$failed"
