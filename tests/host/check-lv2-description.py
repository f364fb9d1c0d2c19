#!/usr/bin/env python3
"""Reads the built LV2 bundle with Debian's LV2 tools, as Linux hosts will:
lv2ls finds it by its address; lv2info lists one control port per parameter,
with its name, range, default and properties, the latency and enabled ports,
no required feature and the eight factory presets; serdi parses the Turtle
for the units and the scale points; lv2_validate finds no error; and the
library exports the descriptor functions and nothing else.

usage: check-lv2-description.py PATH/TO/Janglebolt.lv2
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

URI = "https://pellmoorworks.com/plugins/janglebolt"
LV2 = "http://lv2plug.in/ns/lv2core#"
UNITS = "http://lv2plug.in/ns/extensions/units#"

# symbol: (name, minimum, maximum, default, unit), in port order from port 4.
PARAMETERS = {
    "contact": ("Contact", 0, 1, 0.64, None),
    "tightness": ("Tightness", 0, 1, 0.57, None),
    "weight": ("Weight", 0, 1, 0.36, None),
    "decay": ("Decay", 20, 1800, 420, "ms"),
    "sensitivity": ("Sensitivity", -18, 24, 0, "db"),
    "tone": ("Tone", 0, 1, 0.48, None),
    "triggerLow": ("Trigger Low", 30, 18000, 80, "hz"),
    "triggerHigh": ("Trigger High", 30, 18000, 12000, "hz"),
    "material": ("Material", 0, 3, 0, None),
    "behavior": ("Behavior", 0, 2, 0, None),
    "mix": ("Mix", 0, 1, 0.35, None),
    "output": ("Output", -24, 12, 0, "db"),
    "bypass": ("Bypass", 0, 1, 0, None),
    "autoGain": ("Auto Gain", 0, 1, 1, None),
}

# Menus: the names of a choice's values, by plain value.
CHOICES = {
    "material": ["Wire", "Sheet Metal", "Wood", "Paper"],
    "behavior": ["Buzz", "Rattle", "Scrape"],
}
SWITCHES = ("bypass", "autoGain")
PRESETS = ["Loose Bridge", "Paper Cone", "Chain on Strings", "Wooden Teeth", "Loose Panel", "Sandpaper",
           "Wire Ghost", "Small Mechanism"]

failures = 0


def check(passed, what):
    global failures
    print(("ok   " if passed else "FAIL ") + what)
    if not passed:
        failures += 1


def run(*command, env=None, cwd=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env, cwd=cwd).stdout


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bundle = Path(sys.argv[1]).resolve()
    # Only the build's bundle is on the search path: an installed copy with
    # the same address must not answer instead.
    env = dict(os.environ, LV2_PATH=str(bundle.parent), HOME=str(bundle.parent))

    listed = run("lv2ls", env=env).split()
    check(listed.count(URI) == 1, f"lv2ls lists {URI} once")

    info = run("lv2info", URI, env=env)
    print(info)
    check(re.search(r"^\s*Name:\s+Janglebolt$", info, re.M) is not None, "lv2info: name Janglebolt")
    check(re.search(r"^\s*Author:\s+Pellmoor Works$", info, re.M) is not None, "lv2info: author Pellmoor Works")
    check(re.search(r"^\s*Has latency:\s+yes, reported by port 18$", info, re.M) is not None,
          "lv2info: reports latency through port 18")
    check("Required Features" not in info, "lv2info: no required feature")
    check(re.search(r"^\s*Author (Email|Homepage):", info, re.M) is None, "lv2info: no maker address")
    presets = re.search(r"Presets:\s*\n((?:\t\s+\S.*\n)+)", info)
    listed_presets = sorted(line.strip() for line in presets.group(1).splitlines()) if presets else []
    check(listed_presets == sorted(PRESETS), f"lv2info: the factory presets {listed_presets}")

    # Each port's block runs to the next one (scale points bring blank lines).
    ports = {int(index): body for index, body in re.findall(r"^\tPort (\d+):\n(.*?)(?=^\tPort \d+:|\Z)", info, re.M | re.S)}
    check(sorted(ports) == list(range(21)), f"lv2info: 21 ports ({len(ports)})")

    def field(body, name):
        match = re.search(rf"^\t\t{name}:\s+(.+)$", body, re.M)
        return match.group(1).strip() if match else None

    for index, (symbol, kind) in enumerate((("audio_in_1", "InputPort"), ("audio_in_2", "InputPort"),
                                            ("audio_out_1", "OutputPort"), ("audio_out_2", "OutputPort"))):
        body = ports.get(index, "")
        check(field(body, "Symbol") == symbol and "AudioPort" in body and kind in body,
              f"port {index}: audio {symbol} ({kind})")

    for offset, (symbol, (name, low, high, default, _)) in enumerate(PARAMETERS.items()):
        index = 4 + offset
        body = ports.get(index, "")
        numbers = [field(body, label) for label in ("Minimum", "Maximum", "Default")]
        check(field(body, "Symbol") == symbol and field(body, "Name") == name
              and "ControlPort" in body and "InputPort" in body
              and None not in numbers and [float(n) for n in numbers] == [float(low), float(high), float(default)],
              f"port {index}: control {symbol} \"{name}\" {numbers}")
        if symbol in CHOICES:
            check("#integer" in body and "#enumeration" in body, f"port {index}: {symbol} is an integer menu")
        if symbol in SWITCHES:
            check("#toggled" in body, f"port {index}: {symbol} is a switch")

    latency = ports.get(18, "")
    check(field(latency, "Symbol") == "latency" and "OutputPort" in latency and "reportsLatency" in latency
          and field(latency, "Designation") == LV2 + "latency", "port 18: latency, designated")
    enabled = ports.get(20, "")
    check(field(enabled, "Symbol") == "enabled" and field(enabled, "Designation") == LV2 + "enabled"
          and field(enabled, "Default") == "1.000000", "port 20: the host's bypass (lv2:enabled), on by default")

    # No parameters besides the ports: nothing for patch messages.
    description = bundle.parent / "lv2info-description.ttl"
    description.unlink(missing_ok=True)
    run("lv2info", "-p", str(description), URI, env=env)
    written = description.read_text()
    description.unlink()
    check("patch:writable" not in written and "lv2:Parameter" not in written, "no patch parameters")

    # Units and scale points, from the Turtle itself.
    triples = run("serdi", "-i", "turtle", "-o", "ntriples", str(bundle / "janglebolt.ttl"), bundle.as_uri() + "/")
    port_nodes = {}
    for node, symbol in re.findall(rf'^(_:\S+) <{re.escape(LV2)}symbol> "(\S+)" \.$', triples, re.M):
        port_nodes[symbol] = node

    def objects(node, predicate):
        return re.findall(rf"^{re.escape(node)} <{re.escape(predicate)}> (.+) \.$", triples, re.M)

    for symbol, (_, _, _, _, unit) in PARAMETERS.items():
        units = objects(port_nodes.get(symbol, "?"), UNITS + "unit")
        check(units == ([f"<{UNITS}{unit}>"] if unit else []), f"{symbol}: unit {units}")
    for symbol, names in CHOICES.items():
        points = objects(port_nodes.get(symbol, "?"), LV2 + "scalePoint")
        found = []
        for point in points:
            label = objects(point, "http://www.w3.org/2000/01/rdf-schema#label")
            value = objects(point, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value")
            if label and value:
                found.append((float(value[0].split("^^")[0].strip('"')), label[0].strip('"')))
        check(sorted(found) == [(float(i), n) for i, n in enumerate(names)], f"{symbol}: scale points {sorted(found)}")

    # Debian's validator, on the bundle's files, against the LV2 vocabularies
    # it installs.
    if shutil.which("lv2_validate"):
        result = subprocess.run(["lv2_validate"] + sorted(str(p) for p in bundle.glob("*.ttl")),
                                capture_output=True, text=True, cwd=bundle)
        summary = re.search(r"Found (\d+) errors", result.stdout + result.stderr)
        check(summary is not None and summary.group(1) == "0",
              "lv2_validate: " + (summary.group(0) if summary else (result.stdout + result.stderr)[-300:]))
    else:
        check(False, "lv2_validate is installed (Debian's lv2-dev and sordi)")

    # Hosts see the descriptor functions and nothing else.
    exported = run("nm", "-D", "--defined-only", str(bundle / "libJanglebolt.so")).split("\n")
    names = sorted(line.split()[-1] for line in exported if line.strip())
    check(names == ["lv2_descriptor", "lv2ui_descriptor"] or names == ["lv2_descriptor"],
          f"exported symbols {names}")

    print(("PASSED" if failures == 0 else "FAILED") + f": {failures} check(s) failed")
    sys.exit(0 if failures == 0 else 1)


if __name__ == "__main__":
    main()
