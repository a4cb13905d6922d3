#!/usr/bin/env python3
"""Measures the fuzz's aliasing with velmorant-render, per fuzz type and quality.

A 3 s sine at -12 dBFS and 48 kHz goes through velmorant-render with fuzz 1 and the
auto gain off (everything else at its default). Of the render's last second, the
power of everything in 20 Hz - 20 kHz that is not a harmonic of the sine is given
relative to the harmonics' power, in dB. The sines are whole numbers of hertz, so
over one second every harmonic and every alias falls on a DFT bin of its own.

usage: scripts/aliasing-table.py PATH/TO/velmorant-render [--quality standard,high,highest] [--svg FILE]

With --svg, also draws the figures against the oversampling factor each type ran at
(at 48 kHz: standard 4x; high 16x, Tube 8x; highest 32x, Tube 16x).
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


FACTORS = {"standard": 4, "high": 16, "highest": 32}


def factor_of(type_name, quality):
    factor = FACTORS[quality]
    return factor // 2 if type_name == "Tube" and quality != "standard" else factor


def write_svg(path, results):
    """results: {type: {quality: [dB per frequency]}}; one panel per frequency."""
    width, height, panel, top, left, bottom = 900, 330, 280, 40, 60, 280
    low, high = -120.0, -20.0
    colours = {"Germanium": "#D9775F", "Silicon": "#2E201C", "Tube": "#8A9A5B"}
    x_of = lambda factor, p: left + p * (panel + 10) + (math.log2(factor) - 2) / 3 * (panel - 60)
    y_of = lambda db: top + (high - db) / (high - low) * (bottom - top)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="12">'
           % (width, height), '<rect width="100%" height="100%" fill="#FCF0ED"/>']
    for p, frequency in enumerate(FREQUENCIES):
        x0, x1 = x_of(4, p), x_of(32, p)
        out.append('<text x="%.0f" y="24" font-weight="bold">%d Hz</text>' % (x0, frequency))
        for db in range(int(low), int(high) + 1, 20):
            out.append('<line x1="%.0f" x2="%.0f" y1="%.1f" y2="%.1f" stroke="#E5C3BC"/>' % (x0, x1, y_of(db), y_of(db)))
            if p == 0:
                out.append('<text x="%.0f" y="%.1f" text-anchor="end">%d dB</text>' % (x0 - 6, y_of(db) + 4, db))
        for factor in (4, 8, 16, 32):
            out.append('<text x="%.1f" y="%d" text-anchor="middle">%dx</text>' % (x_of(factor, p), bottom + 18, factor))
        for type_name, by_quality in results.items():
            points = sorted((factor_of(type_name, q), values[p]) for q, values in by_quality.items())
            line = " ".join("%.1f,%.1f" % (x_of(f, p), y_of(v)) for f, v in points)
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"/>' % (line, colours[type_name]))
            for f, v in points:
                out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (x_of(f, p), y_of(v), colours[type_name]))
    for i, type_name in enumerate(TYPES):
        out.append('<text x="%d" y="%d" fill="%s" font-weight="bold">%s</text>'
                   % (left + 10 + i * 110, height - 8, colours[type_name], type_name))
    out.append('<text x="%d" y="%d">inharmonic power relative to the harmonics, by oversampling factor (48 kHz)</text>'
               % (left + 340, height - 8))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = sys.argv[1]
    qualities = ["standard", "high", "highest"]
    svg = None
    arguments = sys.argv[2:]
    while arguments:
        option = arguments.pop(0)
        if option == "--quality" and arguments:
            qualities = arguments.pop(0).split(",")
        elif option == "--svg" and arguments:
            svg = arguments.pop(0)
        else:
            raise SystemExit(__doc__)
    results = {}

    with tempfile.TemporaryDirectory() as folder:
        print("| type | quality | " + " | ".join("%d Hz" % f for f in FREQUENCIES) + " |")
        print("|---|---|" + "---|" * len(FREQUENCIES))
        for type_name in TYPES:
            for quality in qualities:
                cells = []
                values = results.setdefault(type_name, {}).setdefault(quality, [])
                for frequency in FREQUENCIES:
                    source = os.path.join(folder, "sine-%d.wav" % frequency)
                    if not os.path.exists(source):
                        write_sine(source, frequency)
                    output = os.path.join(folder, "out.wav")
                    subprocess.run([binary, "--quality", quality, "--set", "mode=" + type_name, "--set", "fuzz=1",
                                    "--set", "autogain=0", source, output], check=True, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
                    values.append(inharmonic_db(read_first_channel(output), frequency))
                    cells.append("%.1f dB" % values[-1])
                print("| %s | %s | %s |" % (type_name, quality, " | ".join(cells)), flush=True)

    if svg is not None:
        write_svg(svg, results)


if __name__ == "__main__":
    main()
