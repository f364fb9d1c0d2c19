#!/usr/bin/env bash
# The aarch64 standalone program under qemu-aarch64, checked as the x86-64
# one is (tests/smoke/standalone-smoke.sh): its window appears with the
# product's title and the editor panel at its design size, the panel's
# background fills it, and it quits through the window's close button.
#   standalone-under-qemu.sh STANDALONE SCREENSHOT.png
# JANGLEBOLT_QEMU names the runner (scripts/qemu-aarch64).
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
program="$(realpath "$1")"
qemu="${JANGLEBOLT_QEMU:?JANGLEBOLT_QEMU must name scripts/qemu-aarch64}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The smoke test starts one program: this one runs the standalone under qemu.
cat > "$work/Janglebolt" << SCRIPT
#!/bin/sh
exec "$qemu" "$program" "\$@"
SCRIPT
chmod +x "$work/Janglebolt"
"$(dirname "${BASH_SOURCE[0]}")/../smoke/standalone-smoke.sh" "$work/Janglebolt" "$2"
