#!/usr/bin/env bash
# SLEEF's portable results on Windows (under wine) against Linux: the SLEEF
# test prints a digest of every function's results over its whole table of
# inputs, and the two builds must print the same ones. The Windows build's
# own test compares its processor-specific forms with these.
#   same-maths-as-linux.sh LINUX_SLEEF_TESTS WINDOWS_SLEEF_TESTS.exe
# Exits 77 (skipped) when the Linux test has not been built.
set -euo pipefail

linux_tests="$1"
windows_tests="$2"
if [ ! -x "$linux_tests" ]; then
    echo "skipped: no Linux SLEEF test at $linux_tests (build it first: scripts/setup)"
    exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

# "NAME  N of M inputs differ ...; portable results' digest HEX"
digests() {
    awk '/portable results. digest/ { print $1, $NF }'
}
filter=--gtest_filter='*CloseToSystemLibrary*'
linux="$("$linux_tests" "$filter" | digests)"
windows="$("$wine_program" "$(windows_path "$windows_tests")" "$filter" | tr -d '\r' | digests)"

[ -n "$linux" ] || { echo "the Linux test printed no digests" >&2; exit 1; }
if [ "$linux" != "$windows" ]; then
    echo "SLEEF's results differ between Linux and Windows:" >&2
    diff <(echo "$linux") <(echo "$windows") >&2 || true
    exit 1
fi
echo "$(echo "$linux" | wc -l) functions give the same results on Linux and Windows"
