#!/usr/bin/env bash
# The standalone program answers --help and --version on the terminal without
# opening a window or the audio device (also with no display at all), and
# refuses an unknown argument instead of silently starting.
#   standalone-command-line.sh PROGRAM VERSION
set -euo pipefail
program="$1"
expected_version="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

version="$(env -u DISPLAY HOME="$home" timeout 30 "$program" --version)" || fail "--version exited with $?"
[ "$version" = "Janglebolt $expected_version" ] || fail "--version printed '$version'"

help="$(env -u DISPLAY HOME="$home" timeout 30 "$program" --help)" || fail "--help exited with $?"
grep -q "^usage: janglebolt" <<< "$help" || fail "--help printed no usage line"

status=0
env -u DISPLAY HOME="$home" timeout 30 "$program" --sytem > "$home/out" 2> "$home/err" || status=$?
[ "$status" = 1 ] || fail "an unknown argument exited with $status, not 1"
grep -q "unknown argument \"--sytem\"" "$home/err" || fail "an unknown argument gave no clear message: $(cat "$home/err")"
[ ! -s "$home/out" ] || fail "an unknown argument printed on standard output"

[ ! -e "$home/.config/Janglebolt.settings" ] || fail "answering the command line wrote a settings file"
echo "--version, --help and an unknown argument answered without starting the program"
