#!/usr/bin/env python3
"""Small WAV and session helper for scripts/ardour-check.sh (32-bit float WAV only).

  wavtool.py input SILENCE LEFT.wav RIGHT.wav OUT.wav  SILENCE frames, then two mono files as stereo
  wavtool.py compare A.wav B.wav [SKIP]               exit 0 when A is bit-identical to B from
                                                      frame SKIP of B on
  wavtool.py high SESSION_DIR                         sets the oversampling quality to High in the
                                                      plug-in state an Ardour session saved (LV2 or
                                                      VST3), as the plug-in's menu would
"""
import base64
import glob
import os
import re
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


# The plug-in's own state block: "VC2!", the XML text's length (little-endian), the text, a zero
# byte. High is an attribute of the root element.
HIGH = b' oversampling="high"'


def with_high(data):
    start = data.find(b"VC2!")
    root = data.find(b"<PARAMS", start)
    if start < 0 or root < 0:
        sys.exit("no plug-in state block found")
    if data.find(b"oversampling=", start) >= 0:
        sys.exit("the saved state already has an oversampling setting")
    length = struct.unpack("<I", data[start + 4:start + 8])[0] + len(HIGH)
    data = data[:start + 4] + struct.pack("<I", length) + data[start + 8:root + 7] + HIGH + data[root + 7:]
    return data, start


# The LV2 wrapper keeps the block as text: the byte count, a dot, then six bits a character,
# least significant bit first, from this alphabet.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def from_juce_base64(text):
    size, _, chars = text.partition(".")
    bits = 0
    for k, c in enumerate(chars):
        bits |= JUCE_BASE64.index(c) << (6 * k)
    return bits.to_bytes((6 * len(chars) + 7) // 8, "little")[:int(size)]


def to_juce_base64(data):
    bits = int.from_bytes(data, "little")
    return f"{len(data)}." + "".join(JUCE_BASE64[(bits >> (6 * k)) & 63] for k in range((8 * len(data) + 5) // 6))


def set_high(session_dir):
    (session_file,) = glob.glob(os.path.join(session_dir, "*.ardour"))
    with open(session_file) as f:
        xml = f.read()
    lv2 = re.search(r'<Processor id="(\d+)"[^>]*type="lv2"[^>]*unique-id="[^"]*velmorant[^"]*".*?state-dir="([^"]+)"', xml, re.S)
    if lv2:
        state = os.path.join(session_dir, "plugins", lv2.group(1), lv2.group(2), "state.ttl")
        with open(state) as f:
            turtle = f.read()
        found = re.search(r'StateString> "([0-9]+\.[A-Za-z0-9.+]+)"', turtle)
        if not found:
            sys.exit(f"{state}: no plug-in state")
        data, _ = with_high(from_juce_base64(found.group(1)))
        with open(state, "w") as f:
            f.write(turtle[:found.start(1)] + to_juce_base64(data) + turtle[found.end(1):])
        return
    # VST3: a preset container in base64 ("VST3", version, class id, the chunk list's offset;
    # the component's data; the list of chunks with their offsets and sizes).
    vst3 = re.search(r'(<Processor [^>]*type="vst3".*?<chunk>)([^<]+)(</chunk>)', xml, re.S)
    if not vst3:
        sys.exit(f"{session_file}: no plug-in state")
    data, at = with_high(base64.b64decode(vst3.group(2)))
    grown = len(HIGH)
    list_offset = struct.unpack("<q", data[40:48])[0] + grown
    data = data[:40] + struct.pack("<q", list_offset) + data[48:]
    count = struct.unpack("<i", data[list_offset + 4:list_offset + 8])[0]
    for k in range(count):
        entry = list_offset + 8 + 20 * k
        offset, size = struct.unpack("<qq", data[entry + 4:entry + 20])
        if offset > at:
            offset += grown
        elif offset + size > at:
            size += grown
        data = data[:entry + 4] + struct.pack("<qq", offset, size) + data[entry + 20:]
    with open(session_file, "w") as f:
        f.write(xml[:vst3.start(2)] + base64.b64encode(data).decode() + xml[vst3.end(2):])


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "input":
        make_input(int(sys.argv[2]), *sys.argv[3:])
    elif len(sys.argv) in (4, 5) and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) == 5 else 0))
    elif len(sys.argv) == 3 and sys.argv[1] == "high":
        set_high(sys.argv[2])
    else:
        sys.exit(__doc__)
