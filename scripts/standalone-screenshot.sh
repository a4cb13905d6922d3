#!/usr/bin/env bash
# Starts the built Standalone app under Xvfb and takes a screenshot of its window.
# Usage: scripts/standalone-screenshot.sh [build folder] [output PNG] [editor scale]
# (build the VelmorantFuzz_Standalone target first). With a scale other than 1 the window
# is resized, as a user would drag it, until the editor is that many times its natural size.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/test-output/standalone.png}"
scale="${3:-1}"
app="$(find "$build/VelmorantFuzz_artefacts" -path "*/Standalone/Velmorant Fuzz" -type f -perm -u+x | head -n 1)"

if [ -z "$app" ]; then
    echo "No Standalone app under $build/VelmorantFuzz_artefacts: build VelmorantFuzz_Standalone first." >&2
    exit 1
fi

mkdir -p "$(dirname "$out")"
rm -f "$out"
export VELMORANT_APP="$app" VELMORANT_SHOT="$out" VELMORANT_SCALE="$scale"

# The app runs in its own home so that it starts from its default settings.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT

xvfb-run -a -s "-screen 0 2560x1600x24" bash -c '
    "$VELMORANT_APP" > /dev/null 2>&1 &
    pid=$!

    window=""
    for _ in $(seq 1 80); do
        window="$(xwininfo -root -tree | awk "/\"Velmorant Fuzz\": \(/ { print \$1; exit }")"
        [ -n "$window" ] && break
        sleep 0.25
    done
    sleep 2 # let the editor settle and paint

    if [ -n "$window" ] && [ "$VELMORANT_SCALE" != 1 ]; then
        # The editor opens at its natural 548 x 576 (no panel open); the rest of the window is frame.
        read -r w h < <(xwininfo -id "$window" | awk "/Width:/ { w = \$2 } /Height:/ { h = \$2 } END { print w, h }")
        python3 -c "
import ctypes, sys
x = ctypes.CDLL (\"libX11.so.6\")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p (x.XOpenDisplay (None))
s, w, h = float (sys.argv[2]), int (sys.argv[3]), int (sys.argv[4])
x.XMoveResizeWindow (d, ctypes.c_ulong (int (sys.argv[1], 0)), 0, 0, round (w + (s - 1) * 548), round (h + (s - 1) * 576))
x.XFlush (d)
x.XCloseDisplay (d)
" "$window" "$VELMORANT_SCALE" "$w" "$h"
        sleep 2
    fi

    if [ -n "$window" ]; then
        xwd -silent -id "$window" | convert xwd:- "png:$VELMORANT_SHOT"
    else
        echo "The Standalone window did not appear; taking the whole screen." >&2
        xwd -silent -root | convert xwd:- "png:$VELMORANT_SHOT"
    fi

    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
'

identify "$out"
