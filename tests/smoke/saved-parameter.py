#!/usr/bin/env python3
"""Prints a parameter's value from the standalone program's settings file.

The program keeps the plug-in state under "filterState" in the framework's
own base64 form (byte count, a dot, then 6 bits a character, low bits first)
around the framework's binary XML wrapping (magic, length, UTF-8 XML)."""
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framework_state import decode_framework_base64, parameter_value, state_xml  # noqa: E402


settings_file, parameter = sys.argv[1], sys.argv[2]
settings = ET.parse(settings_file).getroot()
state = next(v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState")
blob = decode_framework_base64(state)
print(parameter_value(state_xml(blob), parameter))
