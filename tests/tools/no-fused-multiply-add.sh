#!/usr/bin/env bash
# Disassembles the engine and the programs that carry it and fails on any
# fused multiply-add instruction: on x86-64 vfmadd, vfmsub, vfnmadd, vfnmsub
# and their 132/213/231 forms; on aarch64 fmadd, fmsub, fnmadd, fnmsub and
# the vector fmla, fmls (and SVE's fmad, fmsb and negated forms). The sound
# must round the same on processors without FMA, and aarch64 ones all have
# it. SLEEF's own FMA forms exist in its library but are never linked in; the
# deterministic forms the engine calls have none.
#   no-fused-multiply-add.sh FILE...
set -euo pipefail

failed=0
for file in "$@"; do
    if objdump -f "$file" 2> /dev/null | grep -q 'architecture: aarch64' \
        || { command -v aarch64-linux-gnu-objdump > /dev/null \
             && aarch64-linux-gnu-objdump -f "$file" 2> /dev/null | grep -q 'architecture: aarch64'; }; then
        disassembler=aarch64-linux-gnu-objdump
        pattern='[[:space:]](f(n)?m(add|sub)|f(n)?ml[as]|f(n)?mad|f(n)?msb)[[:space:]]'
    else
        disassembler=objdump
        pattern='[[:space:]]vf(n)?m(add|sub)[0-9][0-9][0-9]'
    fi
    listing="$("$disassembler" -d --no-show-raw-insn "$file")"
    count="$(grep -cE "$pattern" <<< "$listing" || true)"
    if [ "$count" -ne 0 ]; then
        echo "FAIL: $file holds $count fused multiply-add instructions, in:" >&2
        pattern="$pattern" awk '/^[0-9a-f]+ <.*>:$/ { fn = $2 } $0 ~ ENVIRON["pattern"] { print "  " fn }' <<< "$listing" \
            | sort | uniq -c | head -20 >&2
        failed=1
    else
        echo "ok   $(basename "$file"): no fused multiply-add in $(grep -c '' <<< "$listing") lines of machine code"
    fi
done
exit "$failed"
