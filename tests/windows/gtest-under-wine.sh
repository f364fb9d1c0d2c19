#!/usr/bin/env bash
# Runs a Windows GoogleTest program under wine; its exit code is the test's.
#   gtest-under-wine.sh PROGRAM.exe [GOOGLETEST OPTIONS...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

program="$1"
shift
"$wine_program" "$(windows_path "$program")" "$@" | tr -d '\r'
