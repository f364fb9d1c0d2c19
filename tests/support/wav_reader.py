"""Reads the WAV files the renderer and the hosts write (16/24-bit PCM or
32-bit float) without any library, for the checks written in Python."""

import array
import struct
import sys
from collections import namedtuple

Wav = namedtuple("Wav", "rate channels values raw is_float bits")
"""values: every sample, interleaved, as floats; raw: the data chunk's bytes."""


def read_wav(path):
    """The file as a Wav; ValueError naming the file when it cannot be read."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    offset = 12
    fmt = samples = None
    while offset + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, offset)
        body = data[offset + 8:offset + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            samples = body
        offset += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate = struct.unpack_from("<HHI", fmt)
    bits = struct.unpack_from("<H", fmt, 14)[0]
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) // 4 * 4])
        if sys.byteorder != "little":
            values.byteswap()
        values = list(values)
    elif tag == 1 and bits == 16:
        values = array.array("h")
        values.frombytes(samples[:len(samples) // 2 * 2])
        if sys.byteorder != "little":
            values.byteswap()
        values = [v / 32768.0 for v in values]
    elif tag == 1 and bits == 24:
        values = [int.from_bytes(samples[i:i + 3], "little", signed=True) / 8388608.0
                  for i in range(0, len(samples) - 2, 3)]
    else:
        raise ValueError(f"{path}: format {tag} with {bits} bits is not read here")
    return Wav(rate, channels, values, samples, tag == 3, bits)
