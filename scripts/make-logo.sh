#!/bin/sh
# Draws the Velmorant logo (a V in a ring over a clipped wave) with ImageMagick
# and writes Resources/velmorant_logo_red.png: 457 x 512, 8-bit RGBA, transparent.
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/Resources/velmorant_logo_red.png"
red="#D92D20"

# The clipped wave: a sine whose peaks are flattened, as the pedal does to a note.
wave="$(awk 'BEGIN {
    for (i = 0; i <= 120; i++) {
        x = 78 + i * 2.5;
        y = sin (i / 120 * 6 * 3.14159265) * 1.8;
        if (y > 1) y = 1;
        if (y < -1) y = -1;
        printf "%.1f,%.1f ", x, 474 - y * 22;
    }
}')"

convert -size 457x512 xc:none \
    -fill none -stroke "$red" -strokewidth 26 \
    -draw "circle 228.5,222 228.5,28" \
    -stroke none -fill "$red" \
    -draw "polygon 112,104 172,104 228.5,282 285,104 345,104 258,366 199,366" \
    -fill none -stroke "$red" -strokewidth 14 -draw "stroke-linejoin round stroke-linecap round polyline $wave" \
    -strip -define png:color-type=6 -define png:bit-depth=8 -interlace none \
    "PNG32:$out"

identify "$out"
