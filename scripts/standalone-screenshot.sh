#!/usr/bin/env bash
# Starts the built Standalone app under Xvfb and takes a screenshot of its window.
# Usage: scripts/standalone-screenshot.sh [build folder] [output PNG]
# (build the VelmorantFuzz_Standalone target first).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/test-output/standalone.png}"
app="$(find "$build/VelmorantFuzz_artefacts" -path "*/Standalone/Velmorant Fuzz" -type f -perm -u+x | head -n 1)"

if [ -z "$app" ]; then
    echo "No Standalone app under $build/VelmorantFuzz_artefacts: build VelmorantFuzz_Standalone first." >&2
    exit 1
fi

mkdir -p "$(dirname "$out")"
rm -f "$out"
export VELMORANT_APP="$app" VELMORANT_SHOT="$out"

# The app runs in its own home so that it starts from its default settings.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT

xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
    "$VELMORANT_APP" > /dev/null 2>&1 &
    pid=$!

    window=""
    for _ in $(seq 1 80); do
        window="$(xwininfo -root -tree | awk "/\"Velmorant Fuzz\": \(/ { print \$1; exit }")"
        [ -n "$window" ] && break
        sleep 0.25
    done
    sleep 2 # let the editor settle and paint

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
