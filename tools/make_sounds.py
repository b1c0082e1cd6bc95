#!/usr/bin/env python3
"""Writes the WAV sources of the engine's test sounds and the demo's sounds.

Each sound is a sum of sines with a short fade at both ends, so that its
pitch can be checked in the mixer's output (a 441 Hz sine has a period of
exactly 100 frames at 44,100 Hz). tools/make_sounds.sh encodes the WAV files
to Ogg Vorbis; only the .ogg files are checked in.

    make_sounds.py OUT_FOLDER
"""
import math
import os
import struct
import sys
import wave


def write_wav(path, rate, channels, frames):
    """frames: list of tuples of floats in -1..1, one value per channel."""
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for f in frames:
            for v in f:
                data += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
        w.writeframes(bytes(data))


def tone(rate, seconds, parts, fade=0.005):
    """parts: list of (frequency, amplitude) per channel: [[(f, a), ...], ...]."""
    n = int(round(rate * seconds))
    fade_n = max(1, int(rate * fade))
    frames = []
    for i in range(n):
        env = min(1.0, i / fade_n, (n - 1 - i) / fade_n)
        t = i / rate
        frames.append(tuple(env * sum(a * math.sin(2 * math.pi * f * t) for f, a in ch) for ch in parts))
    return frames


def chirp(rate, seconds, f0, f1, amplitude):
    """A falling or rising blip, mono."""
    n = int(round(rate * seconds))
    frames, phase = [], 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / rate
        env = (1 - i / n) ** 2 * min(1.0, i / (rate * 0.002))
        frames.append((amplitude * env * math.sin(phase),))
    return frames


def music_loop(rate):
    """Four bars of a soft arpeggio, stereo, 4 s; loops without a seam."""
    notes = [220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 329.63]
    step = 0.5
    n = int(rate * step * len(notes))
    frames = []
    for i in range(n):
        t = i / rate
        k = int(t / step)
        local = t - k * step
        f = notes[k]
        env = math.exp(-4 * local) * min(1.0, local / 0.01)
        bass = 0.15 * math.sin(2 * math.pi * 110.0 * t)
        v = 0.3 * env * math.sin(2 * math.pi * f * t)
        frames.append((v + bass, 0.8 * v + bass))
    return frames


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    tests = {
        # 441 Hz: a period of 100 frames once played at 44,100 Hz.
        "sine441_mono_44k": (44100, 1, tone(44100, 0.25, [[(441, 0.5)]])),
        "sine441_mono_22k": (22050, 1, tone(22050, 0.1, [[(441, 0.5)]])),
        # Left and right differ: 441 Hz on the left, 882 Hz on the right.
        "stereo_44k": (44100, 2, tone(44100, 0.5, [[(441, 0.4)], [(882, 0.4)]])),
        # Near full scale, to push two of them past the 16-bit range.
        "loud_mono_44k": (44100, 1, tone(44100, 0.1, [[(441, 0.95)]], fade=0.0001)),
        "demo_blip": (44100, 1, chirp(44100, 0.12, 1400, 500, 0.6)),
        "demo_music": (44100, 2, music_loop(44100)),
        # The same music at 48,000 Hz: a stream the engine converts.
        "music_48k": (48000, 2, music_loop(48000)),
    }
    for name, (rate, channels, frames) in tests.items():
        write_wav(os.path.join(out, name + ".wav"), rate, channels, frames)


if __name__ == "__main__":
    main()
