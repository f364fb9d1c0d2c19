#!/usr/bin/env bash
# Runs a test program against a dummy JACK server of its own (no sound
# hardware needed), under a server name no other JACK user shares.
set -euo pipefail
export JACK_DEFAULT_SERVER="janglebolt-test-$$"
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    jack_lsp > /dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || { echo "jackd did not start" >&2; exit 1; }
    sleep 0.1
done
"$@"
