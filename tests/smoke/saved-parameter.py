#!/usr/bin/env python3
"""Prints a parameter's value from the standalone program's settings file.

The program keeps the plug-in state under "filterState" in the framework's
own base64 form (byte count, a dot, then 6 bits a character, low bits first)
around the framework's binary XML wrapping (magic, length, UTF-8 XML)."""
import re
import struct
import sys
import xml.etree.ElementTree as ET

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_framework_base64(text):
    size_text, _, data = text.partition(".")
    size = int(size_text)
    out = bytearray(size)
    bit = 0
    for ch in data:
        value = ALPHABET.index(ch)
        for i in range(6):
            if bit >= size * 8:
                break
            if value & (1 << i):
                out[bit // 8] |= 1 << (bit % 8)
            bit += 1
    return bytes(out)


settings_file, parameter = sys.argv[1], sys.argv[2]
settings = ET.parse(settings_file).getroot()
state = next(v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState")
blob = decode_framework_base64(state)
magic, length = struct.unpack("<II", blob[:8])
if magic != 0x21324356:
    sys.exit("the saved state is not the framework's binary XML")
root = ET.fromstring(blob[8 : 8 + length].rstrip(b"\0").decode("utf-8"))
for element in root.iter():
    if element.get("id") == parameter and element.get("value") is not None:
        print(element.get("value"))
        break
else:
    sys.exit(f"no {parameter} in the saved state")
