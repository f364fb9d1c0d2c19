#!/usr/bin/env bash
# SLEEF's portable results on aarch64 (under qemu-aarch64) against x86-64:
# the SLEEF test prints a digest of every function's results over its whole
# table of inputs, and the two builds must print the same ones. The aarch64
# build's own test compares its Advanced SIMD forms with these.
#   same-maths-as-x86-64.sh X86_64_SLEEF_TESTS AARCH64_SLEEF_TESTS
# JANGLEBOLT_QEMU names the runner (scripts/qemu-aarch64). Exits 77
# (skipped) when the x86-64 test has not been built.
set -euo pipefail

x86_tests="$1"
arm_tests="$2"
qemu="${JANGLEBOLT_QEMU:?JANGLEBOLT_QEMU must name scripts/qemu-aarch64}"
if [ ! -x "$x86_tests" ]; then
    echo "skipped: no x86-64 SLEEF test at $x86_tests (build it first: scripts/setup)"
    exit 77
fi

# "NAME  N of M inputs differ ...; portable results' digest HEX"
digests() {
    awk '/portable results. digest/ { print $1, $NF }'
}
filter=--gtest_filter='*CloseToSystemLibrary*'
x86="$("$x86_tests" "$filter" < /dev/null | digests)"
arm="$("$qemu" "$arm_tests" "$filter" < /dev/null | digests)"

[ -n "$x86" ] || { echo "the x86-64 test printed no digests" >&2; exit 1; }
if [ "$x86" != "$arm" ]; then
    echo "SLEEF's results differ between x86-64 and aarch64:" >&2
    diff <(echo "$x86") <(echo "$arm") >&2 || true
    exit 1
fi
echo "$(echo "$x86" | wc -l) functions give the same results on x86-64 and aarch64"
