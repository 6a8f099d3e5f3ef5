#!/usr/bin/env python3
"""Writes resources/message.wav: the short two-note chime of an incoming team
message (16-bit mono PCM, 22050 Hz, about 0.35 s)."""

import math
import os
import struct
import sys
import wave

RATE = 22050
NOTES = [(0.00, 0.16, 1318.5), (0.12, 0.23, 1760.0)]  # start s, length s, Hz (E6, A6)
LENGTH = 0.36
VOLUME = 0.45


def sample(t):
    value = 0.0
    for start, length, freq in NOTES:
        u = t - start
        if 0 <= u < length:
            attack = min(1.0, u / 0.008)
            decay = math.exp(-u * 9.0) * min(1.0, (length - u) / 0.02)
            value += attack * decay * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(4 * math.pi * freq * u))
    return value * VOLUME


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'message.wav')
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, sample(i / RATE)))
        frames += struct.pack('<h', int(round(v * 32767)))
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == '__main__':
    main()
