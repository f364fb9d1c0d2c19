#!/usr/bin/env bash
# The same file, preset and version render the same bytes whatever the
# processor: every factory preset through each vector width this machine has
# (JANGLEBOLT_LANES caps the width), the C library's FMA and AVX paths
# switched off (GLIBC_TUNABLES, which must change nothing now that the sound
# uses none of its maths), and the chaotic Loose Panel on an emulated
# processor without AVX and FMA (qemu's Nehalem), when qemu-user is there.
#   same-bytes-on-every-processor.sh RENDERER DEMO_LOOP
set -euo pipefail

renderer="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mapfile -t presets < <("$renderer" --list-presets | head -n 8)
[ "${#presets[@]}" -eq 8 ] || fail "expected eight factory presets, got ${#presets[@]}"

widths=(sse2)
grep -qw avx2 /proc/cpuinfo && widths+=(avx2)
grep -qw avx512f /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo && grep -qw avx512dq /proc/cpuinfo && widths+=(avx512)
echo "vector widths on this processor: ${widths[*]}"

render() { # NAME PRESET [ENV...]
    local name="$1" preset="$2"
    shift 2
    env "$@" "$renderer" "$demo" "$work/$name.wav" --preset "$preset" > /dev/null
}

for preset in "${presets[@]}"; do
    slug="${preset// /-}"
    render "$slug-default" "$preset"
    for width in "${widths[@]}"; do
        render "$slug-$width" "$preset" JANGLEBOLT_LANES="$width"
        cmp -s "$work/$slug-default.wav" "$work/$slug-$width.wav" \
            || fail "$preset: the $width path renders other bytes than the default path"
    done
    echo "ok   $preset: ${widths[*]} render the same bytes ($(sha256sum < "$work/$slug-default.wav" | cut -c1-16))"
done

# glibc picks its FMA and AVX2 versions of tanh, exp and pow by the
# processor; switched off, the render must not notice.
render tunables "Loose Panel" GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F,-AVX
cmp -s "$work/Loose-Panel-default.wav" "$work/tunables.wav" \
    || fail "Loose Panel renders other bytes with the C library's FMA and AVX paths off"
echo "ok   Loose Panel: the same bytes with GLIBC_TUNABLES switching off FMA and AVX"

if command -v qemu-x86_64 > /dev/null; then
    qemu-x86_64 -cpu Nehalem "$renderer" "$demo" "$work/nehalem.wav" --preset "Loose Panel" > /dev/null
    cmp -s "$work/Loose-Panel-default.wav" "$work/nehalem.wav" \
        || fail "Loose Panel renders other bytes on an emulated Nehalem (no AVX, no FMA)"
    echo "ok   Loose Panel: the same bytes on an emulated Nehalem"
else
    echo "qemu-x86_64 not found: the emulated processor is left out"
fi
echo "PASS"
