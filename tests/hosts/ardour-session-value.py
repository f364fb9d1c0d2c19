#!/usr/bin/env python3
"""Prints parameters of the Janglebolt plug-in saved in an Ardour session.

usage: ardour-session-value.py SESSION.ardour ID [ID...]

The value is the plug-in's own saved state, as it would restore the project:
for VST3 the component state in the session file (standard base64), for LV2
the state string Ardour keeps in the session's plugins folder (the
framework's own base64: byte count, a dot, 6 bits a character, low bits
first). Both hold the framework's binary XML wrapping (magic "VC2!", length,
UTF-8 XML)."""
import base64
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
MAGIC = b"VC2!"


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


def state_xml(blob):
    start = blob.find(MAGIC)
    if start < 0:
        sys.exit("no framework XML in the saved plug-in state")
    (length,) = struct.unpack("<I", blob[start + 4 : start + 8])
    return ET.fromstring(blob[start + 8 : start + 8 + length].rstrip(b"\0").decode("utf-8"))


def saved_blob(session_file):
    session = ET.parse(session_file).getroot()
    for processor in session.iter("Processor"):
        if processor.get("name") != "Janglebolt":
            continue
        vst3 = processor.find("vst3")
        if vst3 is not None and vst3.findtext("chunk"):
            return base64.b64decode(vst3.findtext("chunk").strip())
        lv2 = processor.find("lv2")
        if lv2 is not None and lv2.get("state-dir"):
            folder = os.path.join(os.path.dirname(session_file), "plugins", processor.get("id"), lv2.get("state-dir"))
            text = open(os.path.join(folder, "state.ttl"), encoding="utf-8").read()
            match = re.search(r':StateString>\s+"([^"]+)"', text)
            if match:
                return decode_framework_base64(match.group(1))
    sys.exit("no saved Janglebolt state in " + session_file)


root = state_xml(saved_blob(sys.argv[1]))
for parameter in sys.argv[2:]:
    for element in root.iter():
        if element.get("id") == parameter and element.get("value") is not None:
            print(element.get("value"))
            break
    else:
        sys.exit(f"no {parameter} in the saved state")
