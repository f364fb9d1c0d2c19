#!/usr/bin/env python3
"""Reads the WAV files the renderer writes (16/24-bit PCM or 32-bit float)
without any library, for the Windows checks.

usage: wav-check.py rendered INPUT.wav OUTPUT.wav
           OUTPUT has INPUT's rate, channels and length, is finite and not silent
       wav-check.py compare A.wav B.wav [--at SECONDS]... [--bound DIFFERENCE]
                            [--level-within DB]
           prints how far A and B lie apart, sample by sample: whether they are
           identical, the first sample that differs, the largest difference
           overall and in the second after each --at time (as amplitude and in
           dB against the larger peak); with --bound, fails when the largest
           difference exceeds it; with --level-within, fails when the level
           (RMS) of any whole second of A and B differs by more than DB
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wav_reader  # noqa: E402


def read_wav(path):
    """(rate, channels, frames as a flat list of floats, raw sample bytes)."""
    try:
        wav = wav_reader.read_wav(path)
    except ValueError as error:
        sys.exit(str(error))
    return wav.rate, wav.channels, wav.values, wav.raw


def decibels(value, reference):
    return "-inf dB" if value == 0 else f"{20 * math.log10(value / reference):.1f} dB"


def rendered(input_path, output_path):
    rate_in, channels_in, values_in, _ = read_wav(input_path)
    rate, channels, values, _ = read_wav(output_path)
    problems = []
    if (rate, channels) != (rate_in, channels_in):
        problems.append(f"{rate} Hz x {channels} channels, not {rate_in} Hz x {channels_in}")
    if len(values) // channels != len(values_in) // channels_in:
        problems.append(f"{len(values) // channels} frames, not {len(values_in) // channels_in}")
    if not all(math.isfinite(v) for v in values):
        problems.append("samples that are not finite")
    peak = max((abs(v) for v in values), default=0.0)
    if peak < 1e-3:
        problems.append(f"silent (peak {peak})")
    for problem in problems:
        print(f"{output_path}: {problem}")
    if not problems:
        print(f"{output_path}: {len(values) // channels} frames at {rate} Hz, peak {peak:.3f}")
    return 1 if problems else 0


def level_differences(a, b, rate, channels):
    """The level difference in dB of each whole second of a and b."""
    step = rate * channels
    differences = []
    for start in range(0, len(a) - step + 1, step):
        power_a = sum(v * v for v in a[start:start + step])
        power_b = sum(v * v for v in b[start:start + step])
        if power_a == 0.0 or power_b == 0.0:
            differences.append(0.0 if power_a == power_b else math.inf)
        else:
            differences.append(abs(10 * math.log10(power_a / power_b)))
    return differences


def compare(first, second, times, bound, level_bound):
    rate, channels, a, raw_a = read_wav(first)
    rate_b, channels_b, b, raw_b = read_wav(second)
    if (rate, channels, len(a)) != (rate_b, channels_b, len(b)):
        print(f"the files differ in format or length: {rate}x{channels}x{len(a)} against {rate_b}x{channels_b}x{len(b)}")
        return 1
    if raw_a == raw_b:
        print(f"identical: {len(a) // channels} frames, every sample the same")
        return 0
    differences = [abs(x - y) for x, y in zip(a, b)]
    first_index = next(i for i, d in enumerate(differences) if d != 0.0)
    peak = max(max(abs(v) for v in a), max(abs(v) for v in b), 1e-30)
    largest = max(differences)
    differing = sum(1 for d in differences if d != 0.0)
    print(f"different: first at {first_index // channels / rate:.6f} s (frame {first_index // channels}), "
          f"{differing} of {len(a)} samples differ, largest difference {largest:.3g} "
          f"({decibels(largest, peak)} against the peak {peak:.3f})")
    for at in times:
        start = int(at * rate) * channels
        window = differences[start:start + rate * channels]
        if window:
            worst = max(window)
            print(f"  largest difference in the second from {at:g} s: {worst:.3g} ({decibels(worst, peak)})")
    if level_bound is not None:
        levels = level_differences(a, b, rate, channels)
        worst = max(levels, default=0.0)
        print(f"  levels of each second differ by at most {worst:.3f} dB over {len(levels)} s")
        if worst > level_bound:
            print(f"the levels differ by more than {level_bound:g} dB")
            return 1
    if bound is not None and largest > bound:
        print(f"the largest difference {largest:.3g} exceeds the bound {bound:.3g}")
        return 1
    return 0 if bound is not None or level_bound is not None else 2


def main():
    arguments = sys.argv[1:]
    if len(arguments) == 3 and arguments[0] == "rendered":
        sys.exit(rendered(arguments[1], arguments[2]))
    if len(arguments) >= 3 and arguments[0] == "compare":
        times, bound, level_bound, rest = [], None, None, arguments[3:]
        while rest:
            if rest[0] == "--at" and len(rest) > 1:
                times.append(float(rest[1]))
            elif rest[0] == "--bound" and len(rest) > 1:
                bound = float(rest[1])
            elif rest[0] == "--level-within" and len(rest) > 1:
                level_bound = float(rest[1])
            else:
                sys.exit(__doc__)
            rest = rest[2:]
        sys.exit(compare(arguments[1], arguments[2], times, bound, level_bound))
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
