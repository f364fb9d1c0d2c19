#!/usr/bin/env python3
"""Writes fuzzing seeds that are valid saved states and presets carrying extra
children, so that the fuzzers start from the shape a damaged project file or
another tool's output brings: foreign elements that name a parameter.

Run from anywhere: python3 tests/fuzz/make-seeds.py (rewrites tests/fuzz/seeds)."""

import pathlib
import struct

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


if __name__ == "__main__":
    main()
