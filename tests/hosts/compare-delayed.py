#!/usr/bin/env python3
"""Compares a host's 32-bit float WAV with the renderer's, where the host did
not compensate the plug-in's latency: host sample n + DELAY must equal
renderer sample n, channel by channel, within TOLERANCE.

  compare-delayed.py HOST_WAV RENDERER_WAV DELAY TOLERANCE
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wav_reader  # noqa: E402

def read_float_wav(path):
    wav = wav_reader.read_wav(path)
    if not wav.is_float or wav.bits != 32:
        raise ValueError(f"{path} is not 32-bit float ({wav.bits} bits)")
    return wav.channels, wav.rate, [wav.values[c::wav.channels] for c in range(wav.channels)]


def largest_difference(host, rendered, delay):
    worst = 0.0
    for host_channel, rendered_channel in zip(host, rendered):
        count = min(len(host_channel) - delay, len(rendered_channel))
        for n in range(count):
            worst = max(worst, abs(host_channel[n + delay] - rendered_channel[n]))
    return worst


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    host_path, rendered_path = sys.argv[1:3]
    delay, tolerance = int(sys.argv[3]), float(sys.argv[4])
    host_channels, host_rate, host = read_float_wav(host_path)
    rendered_channels, rendered_rate, rendered = read_float_wav(rendered_path)
    if (host_channels, host_rate) != (rendered_channels, rendered_rate):
        sys.exit(f"the host wrote {host_channels} channels at {host_rate} Hz, "
                 f"the renderer {rendered_channels} at {rendered_rate} Hz")
    host_frames, rendered_frames = len(host[0]), len(rendered[0])
    print(f"host: {host_frames} frames, renderer: {rendered_frames} frames, "
          f"{host_channels} channels at {host_rate} Hz")
    # The host keeps the input's length, so the latency pushes the last
    # DELAY frames of the sound past its end.
    if host_frames != rendered_frames or host_frames <= delay:
        sys.exit(f"the host wrote {host_frames} frames, the renderer {rendered_frames}")

    worst = largest_difference(host, rendered, delay)
    print(f"largest difference after a {delay}-sample shift: {worst:.3g} "
          f"over {host_frames - delay} frames (tolerance {tolerance:g})")
    if worst <= tolerance:
        return
    # Say which shift would have matched, to tell a latency change from a
    # different sound.
    best = min(range(0, 4 * delay + 1), key=lambda d: largest_difference(
        [c[:d + 4096] for c in host], [c[:4096] for c in rendered], d))
    sys.exit(f"mismatch: the host's output differs from the renderer's by up to {worst:.3g}; "
             f"the first 4096 frames line up best with a {best}-sample shift")


if __name__ == "__main__":
    main()
