#!/usr/bin/env python3
"""Measures the fuzz's aliasing with velmorant-render, per fuzz type and quality.

A 3 s sine at -12 dBFS and 48 kHz goes through velmorant-render with fuzz 1 and the
auto gain off (everything else at its default). Of the render's last second, the
power of everything in 20 Hz - 20 kHz that is not a harmonic of the sine is given
relative to the harmonics' power, in dB. The sines are whole numbers of hertz, so
over one second every harmonic and every alias falls on a DFT bin of its own.

usage: scripts/aliasing-table.py PATH/TO/velmorant-render [--quality standard,high,highest]
"""

import cmath
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 48000
SECONDS = 3
LEVEL_DB = -12.0
FREQUENCIES = (660, 1237, 4111)
TYPES = ("Germanium", "Silicon", "Tube")


def write_sine(path, frequency):
    amplitude = 10.0 ** (LEVEL_DB / 20.0)
    samples = [amplitude * math.sin(2.0 * math.pi * frequency * i / RATE) for i in range(RATE * SECONDS)]
    data = struct.pack("<%df" % len(samples), *samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, RATE,
                         RATE * 4, 4, 32, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def read_first_channel(path):
    with open(path, "rb") as f:
        raw = f.read()
    position, channels, bits, form = 12, 1, 32, 3
    while position + 8 <= len(raw):
        chunk, size = struct.unpack_from("<4sI", raw, position)
        body = position + 8
        if chunk == b"fmt ":
            form, channels = struct.unpack_from("<HH", raw, body)
            bits = struct.unpack_from("<H", raw, body + 14)[0]
        elif chunk == b"data":
            if form != 3 and not (form == 0xFFFE and bits == 32):
                raise SystemExit("expected a 32-bit float WAV")
            count = size // 4
            values = struct.unpack_from("<%df" % count, raw, body)
            return list(values[0::channels])
        position = body + size + (size & 1)
    raise SystemExit("no audio in " + path)


def fft(x):
    """Mixed-radix (2, 3, 5) FFT of a list whose length has no other prime factor."""
    n = len(x)
    twiddles = [cmath.exp(-2j * math.pi * k / n) for k in range(n)]

    def transform(values, stride):
        m = len(values)
        if m == 1:
            return values
        p = next(p for p in (2, 3, 5) if m % p == 0)
        q = m // p
        parts = [transform(values[r::p], stride * p) for r in range(p)]
        result = [0j] * m
        for k in range(m):
            total = 0j
            for r in range(p):
                total += parts[r][k % q] * twiddles[(r * k * stride) % n]
            result[k] = total
        return result

    return transform([complex(v) for v in x], 1)


def inharmonic_db(samples, frequency):
    last = samples[-RATE:]
    spectrum = fft(last)
    harmonic = other = 0.0
    for hz in range(20, 20001):
        power = abs(spectrum[hz]) ** 2
        if hz % frequency == 0:
            harmonic += power
        else:
            other += power
    return 10.0 * math.log10(other / harmonic)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = sys.argv[1]
    qualities = ["standard", "high", "highest"]
    if len(sys.argv) == 4 and sys.argv[2] == "--quality":
        qualities = sys.argv[3].split(",")

    with tempfile.TemporaryDirectory() as folder:
        print("| type | quality | " + " | ".join("%d Hz" % f for f in FREQUENCIES) + " |")
        print("|---|---|" + "---|" * len(FREQUENCIES))
        for type_name in TYPES:
            for quality in qualities:
                cells = []
                for frequency in FREQUENCIES:
                    source = os.path.join(folder, "sine-%d.wav" % frequency)
                    if not os.path.exists(source):
                        write_sine(source, frequency)
                    output = os.path.join(folder, "out.wav")
                    subprocess.run([binary, "--quality", quality, "--set", "mode=" + type_name, "--set", "fuzz=1",
                                    "--set", "autogain=0", source, output], check=True, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
                    cells.append("%.1f dB" % inharmonic_db(read_first_channel(output), frequency))
                print("| %s | %s | %s |" % (type_name, quality, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
