#!/usr/bin/env bash
# A render onto a disk that is too small or already full, and one whose
# writes fail part way, must fail with a message and leave no file behind:
# neither a half-written result nor the temporary file it was written through.
# The disk is a small tmpfs: mounted directly as root, otherwise inside a user
# and mount namespace. Exits 77 (skipped) where neither is allowed.
#
# usage: full-disk.sh RENDERER INPUT.wav
set -uo pipefail

renderer="$1" input="$2"

if [ "$(id -u)" != 0 ] && [ -z "${JANGLEBOLT_IN_NAMESPACE:-}" ]; then
    if ! unshare --user --map-root-user --mount true 2>/dev/null; then
        echo "cannot mount a tmpfs here (not root, no user namespaces): skipped"
        exit 77
    fi
    JANGLEBOLT_IN_NAMESPACE=1 exec unshare --user --map-root-user --mount bash "$0" "$@"
fi

work="$(mktemp -d)"
disk="$work/disk"
mkdir -p "$disk"
cleanup() { umount "$disk" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

if ! mount -t tmpfs -o size=256k tmpfs "$disk"; then
    echo "cannot mount a tmpfs: skipped"
    exit 77
fi

failures=0
check() { # description, command...
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
leaves_nothing() { # folder, files expected
    local left
    left="$(cd "$1" && ls -A | sort | tr '\n' ' ')"
    [ "$left" = "$2" ] || { echo "  left in $1: '$left', expected '$2'"; return 1; }
}
run() { # expected status, expected text, renderer arguments...
    local status="$1" text="$2"; shift 2
    local output got
    output="$("$renderer" "$@" 2>&1)"; got=$?
    echo "  janglebolt-render $*: exit $got: $output"
    [ "$got" = "$status" ] && [[ "$output" == *"$text"* ]]
}

# Too small: the demo loop's result needs more than the whole disk.
check "a result larger than the disk is refused before writing" \
    run 2 "and its disk has" "$input" "$disk/out.wav"
check "... and leaves nothing" leaves_nothing "$disk" ""

printf 'keep me' > "$disk/out.wav"
check "an earlier result survives a refused render" run 2 "and its disk has" "$input" "$disk/out.wav"
check "... untouched" test "$(cat "$disk/out.wav")" = "keep me"
rm -f "$disk/out.wav"

# Full: nothing free at all, so the write itself fails.
mkdir "$disk/batch"
cp "$input" "$work/a.wav"
cp "$input" "$work/b.wav"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
check "a render onto a full disk fails" run 2 "failed" "$input" "$disk/out.wav"
check "... and leaves only what was there" leaves_nothing "$disk" "batch filler "
check "a batch onto a full disk fails every file" \
    run 2 "2 of 2 files failed" "$work/a.wav" "$work/b.wav" --out-dir "$disk/batch" -j 2
check "... and leaves nothing" leaves_nothing "$disk/batch" ""
rm -f "$disk/filler" "$work/a.wav" "$work/b.wav"

# Writes that fail part way (a file-size limit: EFBIG instead of a signal).
check "a write that fails part way fails the render" \
    bash -c 'trap "" XFSZ; ulimit -f 64; "$0" "$1" "$2" 2>&1 | grep -q "failed"; test "${PIPESTATUS[0]}" = 2' \
    "$renderer" "$input" "$work/limited.wav"
check "... and leaves nothing" leaves_nothing "$work" "disk "

# A result that fits is written whole.
small="$work/small.wav"
head -c 20044 "$input" > "$small"
check "a damaged input that fits renders with --accept-damaged" run 0 "is damaged" "$small" "$disk/small-out.wav" --accept-damaged
check "... whole" test "$(stat -c %s "$disk/small-out.wav")" -gt 20000

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
