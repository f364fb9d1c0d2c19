#!/usr/bin/env python3
"""Reads the built LV2 bundle with Debian's LV2 tools, as Linux hosts will:
lv2ls finds it by its address, lv2info lists its ports and the parameters it
accepts, and serdi parses the bundle's Turtle for every parameter's name and
range.

usage: check-lv2-description.py PATH/TO/Janglebolt.lv2
"""

import os
import re
import subprocess
import sys
from pathlib import Path

URI = "https://pellmoorworks.com/plugins/janglebolt"

# id: (name, minimum, maximum), in the plug-in's order.
PARAMETERS = {
    "contact": ("Contact", 0, 1),
    "tightness": ("Tightness", 0, 1),
    "weight": ("Weight", 0, 1),
    "decay": ("Decay", 20, 1800),
    "sensitivity": ("Sensitivity", -18, 24),
    "tone": ("Tone", 0, 1),
    "triggerLow": ("Trigger Low", 30, 18000),
    "triggerHigh": ("Trigger High", 30, 18000),
    "material": ("Material", 0, 3),
    "behavior": ("Behavior", 0, 2),
    "mix": ("Mix", 0, 1),
    "output": ("Output", -24, 12),
    "bypass": ("Bypass", 0, 1),
    "autoGain": ("Auto Gain", 0, 1),
}

# Discrete parameters and the names of their values, by plain value.
CHOICES = {
    "material": ["Wire", "Sheet Metal", "Wood", "Paper"],
    "behavior": ["Buzz", "Rattle", "Scrape"],
    "bypass": ["Off", "On"],
    "autoGain": ["Off", "On"],
}

failures = 0


def check(passed, what):
    global failures
    print(("ok   " if passed else "FAIL ") + what)
    if not passed:
        failures += 1


def run(*command, env=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout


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
    check(re.search(r"^\s*Has latency:\s+yes", info, re.M) is not None, "lv2info: reports latency through a port")
    # The maker has no web or mail address: none is shown, least of all the
    # description file's own.
    check(re.search(r"^\s*Author (Email|Homepage):", info, re.M) is None, "lv2info: no maker address")
    ports = dict(re.findall(r"Port (\d+):\n((?:\t\t.*\n)+)", info))
    symbols = {re.search(r"Symbol:\s+(\S+)", body).group(1): body for body in ports.values()}
    for symbol, kind in (("audio_in_1", "InputPort"), ("audio_in_2", "InputPort"),
                         ("audio_out_1", "OutputPort"), ("audio_out_2", "OutputPort")):
        body = symbols.get(symbol, "")
        check("AudioPort" in body and kind in body, f"lv2info: audio port {symbol} ({kind})")
    check("reportsLatency" in symbols.get("latency", ""), "lv2info: latency output port")

    description = bundle.parent / "lv2info-description.ttl"
    description.unlink(missing_ok=True)
    run("lv2info", "-p", str(description), URI, env=env)
    written = description.read_text()
    description.unlink()
    for identifier in PARAMETERS:
        check(f"<{URI}:{identifier}>" in written, f"lv2info: parameter {identifier} is writable by hosts")

    triples = run("serdi", "-i", "turtle", "-o", "ntriples", str(bundle / "dsp.ttl"), bundle.as_uri() + "/")
    def value(identifier, predicate):
        match = re.search(rf"^<{re.escape(URI)}:{identifier}> <{re.escape(predicate)}> (.+) \.$", triples, re.M)
        return match.group(1) if match else None
    for identifier, (name, minimum, maximum) in PARAMETERS.items():
        label = value(identifier, "http://www.w3.org/2000/01/rdf-schema#label")
        low = value(identifier, "http://lv2plug.in/ns/lv2core#minimum")
        high = value(identifier, "http://lv2plug.in/ns/lv2core#maximum")
        def number(literal):
            return float(literal.split("^^")[0].strip('"')) if literal else None
        check(label == f'"{name}"' and number(low) == minimum and number(high) == maximum,
              f"parameter {identifier}: {label} from {number(low)} to {number(high)}")

    # A generic host builds a menu for each choice from its scale points and
    # sends the chosen point's value, which the plug-in reads as a plain
    # value: each point must sit at its choice's index, with its name.
    lv2 = "http://lv2plug.in/ns/lv2core#"
    labels_of = {}
    values_of = {}
    for node, predicate, literal in re.findall(r"^(_:\S+) <(\S+)> (.+) \.$", triples, re.M):
        if predicate == "http://www.w3.org/2000/01/rdf-schema#label":
            labels_of[node] = literal.strip('"')
        elif predicate == "http://www.w3.org/1999/02/22-rdf-syntax-ns#value":
            values_of[node] = float(literal.split("^^")[0].strip('"'))
    for identifier, names in CHOICES.items():
        points = re.findall(rf"^<{re.escape(URI)}:{identifier}> <{re.escape(lv2)}scalePoint> (_:\S+) \.$", triples, re.M)
        found = sorted((values_of.get(point), labels_of.get(point)) for point in points)
        check(found == [(float(index), name) for index, name in enumerate(names)],
              f"parameter {identifier}: scale points {found}")

    print(("PASSED" if failures == 0 else "FAILED") + f": {failures} check(s) failed")
    sys.exit(0 if failures == 0 else 1)


if __name__ == "__main__":
    main()
