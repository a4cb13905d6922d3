#!/usr/bin/env python3
"""Small WAV helper for scripts/ardour-check.sh (32-bit float WAV only).

  wavtool.py input SILENCE LEFT.wav RIGHT.wav OUT.wav  SILENCE frames, then two mono files as stereo
  wavtool.py compare A.wav B.wav [SKIP]               exit 0 when A is bit-identical to B from
                                                      frame SKIP of B on
"""
import struct
import sys
from array import array


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag not in (3, 0xFFFE) or bits != 32:
        sys.exit(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
    values = array("f")
    values.frombytes(samples[: len(samples) // 4 * 4])
    return channels, rate, values


def write(path, channels, rate, values):
    body = values.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(body), b"WAVE", b"fmt ", 16, 3, channels,
                         rate, rate * channels * 4, channels * 4, 32, b"data", len(body))
    with open(path, "wb") as f:
        f.write(header + body)


def make_input(silence, left_path, right_path, out_path):
    lc, rate, left = read(left_path)
    rc, rate2, right = read(right_path)
    if lc != 1 or rc != 1 or rate != rate2:
        sys.exit("input needs two mono files at one rate")
    frames = min(len(left), len(right))
    out = array("f", bytes(8 * (silence + frames)))
    out[2 * silence::2] = left[:frames]
    out[2 * silence + 1::2] = right[:frames]
    write(out_path, 2, rate, out)


def compare(a_path, b_path, skip=0):
    ac, _, a = read(a_path)
    bc, _, b = read(b_path)
    b = b[skip * bc:]
    if ac != bc:
        print(f"different channel counts: {ac} and {bc}")
        return 1
    frames = min(len(a), len(b)) // ac
    differing = [i for i in range(frames * ac) if a[i] != b[i]]
    length_note = "" if len(a) == len(b) else f" (lengths {len(a) // ac} and {len(b) // bc} frames; compared {frames})"
    if not differing:
        print(f"bit-identical over {frames} frames{length_note}")
        return 0
    largest = max(abs(a[i] - b[i]) for i in differing)
    print(f"{len(differing)} of {frames * ac} samples differ, first at frame {differing[0] // ac}, "
          f"largest difference {largest:.3g}{length_note}")
    return 1


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "input":
        make_input(int(sys.argv[2]), *sys.argv[3:])
    elif len(sys.argv) in (4, 5) and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else 0))
    else:
        sys.exit(__doc__)
