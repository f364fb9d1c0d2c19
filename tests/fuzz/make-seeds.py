#!/usr/bin/env python3
"""Writes fuzzing seeds that are valid saved states and presets carrying extra
children, so that the fuzzers start from the shape a damaged project file or
another tool's output brings: foreign elements that name a parameter; and
short valid audio files of every kind the renderer reads (the FLAC ones with
the flac command), plus the two damages users meet most: a cut file and a
header that announces more than the file holds.

Run from anywhere: python3 tests/fuzz/make-seeds.py (rewrites tests/fuzz/seeds)."""

import math
import pathlib
import shutil
import struct
import subprocess
import tempfile

here = pathlib.Path(__file__).resolve().parent
fixtures = here.parent / "fixtures"
seeds = here / "seeds"

# (name, text inserted before the root's closing tag, text inserted right after the root's opening tag)
state_extras = [
    ("stray-switch", '<Extra id="bypass" value="1"/>', ""),
    ("stray-float-nan", '<Extra id="decay" value="nan"/>', ""),
    ("stray-lower-case-param", '<param id="output" value="-1000"/>', ""),
    ("stray-choice-both-sides", '<Other id="material" value="9"/>', '<Other id="material" value="1"/>'),
    ("stray-nested", '<Future version="3"><PARAM id="mix" value="1"/></Future>', '<Note id="tone">text</Note>'),
    ("stray-without-id", '<Future kind="macro" value="0.5"/>', ""),
]

preset_extras = [
    ("extra-child", '<Extra id="contact" value="0.5"/>'),
    ("extra-lower-case-param", '<param id="mix" value="0.25"/>'),
    ("extra-nested", '<Future><PARAM id="tone" value="0.1"/></Future>'),
]


def read_state(path):
    data = path.read_bytes()
    magic, length = struct.unpack("<II", data[:8])
    assert magic == 0x21324356
    return data[8 : 8 + length].rstrip(b"\0").decode("utf-8")


def wrap_state(text):
    raw = text.encode("utf-8") + b"\0"
    return struct.pack("<II", 0x21324356, len(raw)) + raw


def insert(text, closing_tag, at_end, at_start=""):
    opening_end = text.index(">", text.index("<" + closing_tag.strip("</>"))) + 1
    text = text[:opening_end] + at_start + text[opening_end:]
    closing = text.rindex(closing_tag)
    return text[:closing] + at_end + text[closing:]


def tone(frames, channels):
    return [[math.sin(0.05 * i + c) * 0.5 for c in range(channels)] for i in range(frames)]


def pcm_bytes(frames, bits, big_endian=False, floating=False):
    out = bytearray()
    for frame in frames:
        for value in frame:
            if floating:
                out += struct.pack(">f" if big_endian else "<f", value)
            elif bits == 8:
                out += struct.pack("<B", int(value * 127) + 128)
            else:
                integer = int(value * (2 ** (bits - 1) - 1))
                out += integer.to_bytes(bits // 8, "big" if big_endian else "little", signed=True)
    return bytes(out)


def wav(frames, channels, bits, rate=44100, floating=False, extensible=False, declared=None):
    data = pcm_bytes(frames, bits, floating=floating)
    block = channels * bits // 8
    tag = 3 if floating else 1
    if extensible:
        subformat = struct.pack("<I", tag) + bytes.fromhex("00001000800000aa00389b71")
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * block, block, bits, 22, bits,
                          (1 << channels) - 1) + subformat
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    size = len(data) if declared is None else declared
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(wav_bytes):
    """The same audio as an RF64 file: sizes in a ds64 chunk, -1 in the 32-bit fields."""
    body = wav_bytes[12:]
    data_size = struct.unpack("<I", body[body.index(b"data") + 4:][:4])[0]
    frames = data_size // struct.unpack("<H", wav_bytes[32:34])[0]
    ds64 = struct.pack("<QQQI", 4 + 36 + len(body), data_size, frames, 0)
    chunks = body.replace(b"data" + struct.pack("<I", data_size), b"data" + struct.pack("<I", 0xFFFFFFFF), 1)
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64 + chunks


def with_second_format_chunk(wav_bytes, channels):
    """A WAV file with a second, extensible format chunk after the first."""
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, 44100, 44100 * 2 * channels, 2 * channels, 16, 22, 16, 3)
    fmt += struct.pack("<I", 1) + bytes.fromhex("00001000800000aa00389b71")
    body = wav_bytes[12:36] + b"fmt " + struct.pack("<I", len(fmt)) + fmt + wav_bytes[36:]
    return b"RIFF" + struct.pack("<I", len(body) + 4) + b"WAVE" + body


def ieee_extended(value):
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value / 2 ** exponent * 2 ** 63)
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def aiff(frames, channels, bits, rate=44100, floating=False):
    data = pcm_bytes(frames, bits, big_endian=True, floating=floating)
    comm = struct.pack(">hIh", channels, len(frames), bits) + ieee_extended(rate)
    kind = b"AIFF"
    if floating:
        kind = b"AIFC"
        comm += b"fl32" + b"\x0732-bit\x00"
    ssnd = struct.pack(">II", 0, 0) + data
    chunks = b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", 4 + len(chunks)) + kind + chunks


def flac(wav_bytes):
    """The FLAC encoding of a WAV file, or None without the flac command."""
    if shutil.which("flac") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "in.wav"
        source.write_bytes(wav_bytes)
        subprocess.run(["flac", "--silent", "--best", "--no-padding", "--blocksize=256",
                        "-o", str(source.with_suffix(".flac")), str(source)], check=True, capture_output=True)
        return source.with_suffix(".flac").read_bytes()


def write_audio_seeds():
    folder = seeds / "audiofile"
    folder.mkdir(parents=True, exist_ok=True)
    stereo, mono = tone(300, 2), tone(300, 1)
    files = {
        "pcm16-stereo.wav": wav(stereo, 2, 16),
        "pcm24-mono-48k.wav": wav(mono, 1, 24, rate=48000),
        "pcm8-mono.wav": wav(mono, 1, 8, rate=22050),
        "float32-stereo.wav": wav(stereo, 2, 32, floating=True),
        "extensible-pcm16-stereo.wav": wav(stereo, 2, 16, extensible=True),
        "pcm16-stereo.aiff": aiff(stereo, 2, 16),
        "float32-mono.aifc": aiff(mono, 1, 32, floating=True),
        "cut-in-the-data.wav": wav(stereo, 2, 16)[:700],
        "announces-4-gb.wav": wav(mono[:10], 1, 32, floating=True, declared=0xFFFFFFF0),
        "rf64-pcm16-stereo.wav": rf64(wav(stereo, 2, 16)),
        "second-format-chunk.wav": with_second_format_chunk(wav(mono, 1, 16), 2),
    }
    long_stereo, long_mono = tone(1500, 2), tone(1500, 1)
    for name, source in (("pcm16-stereo.flac", wav(long_stereo, 2, 16)), ("pcm24-mono.flac", wav(long_mono, 1, 24))):
        encoded = flac(source)
        if encoded is not None:
            files[name] = encoded
            files["cut-mid-frame-" + name] = encoded[: len(encoded) * 2 // 3]
    for name, data in files.items():
        (folder / name).write_bytes(data)


def main():
    # Inputs that once found a fault live beside these seeds; only the
    # generated files are replaced.
    for folder in ("savedstate", "presetfile"):
        (seeds / folder).mkdir(parents=True, exist_ok=True)
        for old in (seeds / folder).glob("*-stray-*.bin"):
            old.unlink()
        for old in (seeds / folder).glob("*-extra-*.janglebolt"):
            old.unlink()

    for fixture in sorted(fixtures.glob("state-format-*.bin")):
        text = read_state(fixture)
        for name, at_end, at_start in state_extras:
            crafted = insert(text, "</JangleboltState>", at_end, at_start)
            (seeds / "savedstate" / f"{fixture.stem}-{name}.bin").write_bytes(wrap_state(crafted))

    for fixture in sorted(fixtures.glob("*.janglebolt")):
        text = fixture.read_text(encoding="utf-8")
        for name, extra in preset_extras:
            crafted = insert(text, "</JangleboltPreset>", extra)
            stem = fixture.stem.replace(" ", "-").lower()
            (seeds / "presetfile" / f"{stem}-{name}.janglebolt").write_text(crafted, encoding="utf-8")

    write_audio_seeds()


if __name__ == "__main__":
    main()
