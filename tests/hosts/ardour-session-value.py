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
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framework_state import decode_framework_base64, parameter_value, state_xml  # noqa: E402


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
    print(parameter_value(root, parameter))
