"""The plug-in state as the framework saves it: its own base64 form (byte
count, a dot, then 6 bits a character, low bits first) around its binary XML
wrapping (magic "VC2!", little-endian length, UTF-8 XML)."""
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
    """The state's XML root; the wrapping may follow a host's own header."""
    start = blob.find(MAGIC)
    if start < 0:
        sys.exit("no framework XML in the saved plug-in state")
    (length,) = struct.unpack("<I", blob[start + 4 : start + 8])
    return ET.fromstring(blob[start + 8 : start + 8 + length].rstrip(b"\0").decode("utf-8"))


def parameter_value(root, parameter):
    """A parameter's saved value as text; exits when the state has none."""
    for element in root.iter():
        if element.get("id") == parameter and element.get("value") is not None:
            return element.get("value")
    sys.exit(f"no {parameter} in the saved state")
