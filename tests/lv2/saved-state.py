#!/usr/bin/env python3
"""Writes the plug-in state an LV2 host saved (the state property in a
state.ttl, in the framework's base64 form) as the binary state file the
renderer reads with --state.

  saved-state.py STATE_TTL OUTPUT_FILE
"""

import re
import sys

PROPERTY = "<https://pellmoorworks.com/plugins/janglebolt:StateString>"
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode(text):
    """The framework's base64: the byte count, a dot, then 6 bits a
    character, low bits first."""
    count, _, characters = text.partition(".")
    if not count.isdigit() or not characters:
        raise ValueError("not a state text")
    value = 0
    for position, character in enumerate(characters):
        value |= ALPHABET.index(character) << (6 * position)
    size = int(count)
    return value.to_bytes((len(characters) * 6 + 7) // 8 + 1, "little")[:size]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as file:
        turtle = file.read()
    match = re.search(re.escape(PROPERTY) + r'\s+"([^"]+)"', turtle)
    if match is None:
        sys.exit(f"{sys.argv[1]}: no saved Janglebolt state")
    state = decode(match.group(1))
    if not state.startswith(b"VC2!"):
        sys.exit(f"{sys.argv[1]}: the saved state is not the plug-in's binary XML")
    with open(sys.argv[2], "wb") as file:
        file.write(state)


if __name__ == "__main__":
    main()
