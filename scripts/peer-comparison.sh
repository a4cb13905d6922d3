#!/usr/bin/env bash
# Rendering speed against another fuzz plug-in, measured in the same session: velmorant-render
# runs the whole chain (fuzz 0.7, gate -60 dB, auto gain on, input low +4 dB, output high +2 dB,
# standard quality) for each fuzz type on a minute of 48 kHz stereo guitar, and
# velmorant_peer_host runs the peer LV2 plug-in on the same file, in interleaved rounds. Every
# run is timed end to end as CPU time (user + system of the whole process: start-up, reading,
# processing, writing). Prints every run, the medians, the real-time factors (audio seconds per
# CPU second) and each type's speed relative to the peer's (above 1: faster than the peer).
#
#   scripts/peer-comparison.sh [--build DIR] [--rounds N] [--plugin URI]
#
# DIR (default: build) must hold velmorant-render, velmorant-riff and velmorant_peer_host:
#   cmake --build build --target velmorant-render velmorant-riff velmorant_peer_host
# The default peer is guitarix's GxFuzz (Debian package guitarix-lv2), whose fuzz runs at 4x the
# host's sample rate; it is mono, so the host runs two instances of it on the stereo file.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build
rounds=5
peer='http://guitarix.sourceforge.net/plugins/gx_fuzz_#fuzz_'
seconds=60
types=(Germanium Silicon Tube)
chain=(--quality standard --set fuzz=0.7 --set gate=-60 --set autogain=On
       --set inEqOn=On --set inLowGain=4 --set outEqOn=On --set outHighGain=2)

fail() {
    echo "peer-comparison: $*" >&2
    exit 2
}

while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) [[ $# -ge 2 ]] || fail "--build needs a folder"; build=$2; shift 2 ;;
        --rounds) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || fail "--rounds needs a whole number above 0"; rounds=$2; shift 2 ;;
        --plugin) [[ $# -ge 2 ]] || fail "--plugin needs a URI"; peer=$2; shift 2 ;;
        -h|--help) sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) fail "unknown argument $1 (see --help)" ;;
    esac
done

render="$build/velmorant-render"
riff="$build/velmorant-riff"
host="$build/velmorant_peer_host"
for tool in "$render" "$riff" "$host"; do
    [[ -x $tool ]] || fail "$tool is missing; build it with: cmake --build $build --target velmorant-render velmorant-riff velmorant_peer_host"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/guitar.wav"
"$riff" --seconds "$seconds" "$input"

# Runs a command with its output in $work/run.out and run.err; sets cpu (user + system) and wall.
timed() {
    local TIMEFORMAT='%3U %3S %3R' user sys
    if ! { time "$@" >"$work/run.out" 2>"$work/run.err"; } 2>"$work/run.time"; then
        fail "$* failed: $(head -n 1 "$work/run.err")"
    fi
    read -r user sys wall <"$work/run.time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

realtime() {
    awk -v c="$1" -v s="$seconds" 'BEGIN { printf "%.1f", s / c }'
}

echo "peer: $peer"
echo "processors: $(nproc), $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $seconds s of 48 kHz stereo (velmorant-riff --seconds $seconds), $rounds rounds"
echo
printf '%-6s %-10s %8s %12s %8s\n' round contender "CPU s" "x real time" "wall s"

contenders=("${types[@]}" peer)
for ((round = 1; round <= rounds; ++round)); do
    for name in "${contenders[@]}"; do
        if [[ $name == peer ]]; then
            timed "$host" --plugin "$peer" "$input" "$work/out-peer.wav"
            grep -o 'processing CPU: [0-9.]*' "$work/run.out" | awk '{ print $3 }' >>"$work/processing.peer"
        else
            timed "$render" "${chain[@]}" --set mode="$name" "$input" "$work/out-$name.wav"
        fi
        echo "$cpu" >>"$work/cpu.$name"
        printf '%-6s %-10s %8.3f %12s %8.3f\n' "$round" "$name" "$cpu" "$(realtime "$cpu")" "$wall"
    done
done

echo
echo "medians of $rounds rounds (CPU = user + system of the whole process, end to end):"
printf '%-10s %8s %12s %16s %20s\n' contender "CPU s" "x real time" "speed vs peer" "per-round ratios"
peerMedian=$(median <"$work/cpu.peer")
for name in "${contenders[@]}"; do
    ourMedian=$(median <"$work/cpu.$name")
    ratio=$(awk -v p="$peerMedian" -v o="$ourMedian" 'BEGIN { printf "%.2f", p / o }')
    # The ratio within each round, where the two runs came right after each other.
    perRound=$(paste "$work/cpu.peer" "$work/cpu.$name" | awk '{ printf "%.3f\n", $1 / $2 }' | median)
    range=$(paste "$work/cpu.peer" "$work/cpu.$name" | awk '{ r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
                                                             END { printf "%.2f - %.2f", lo, hi }')
    printf '%-10s %8.3f %12s %16s %20s\n' "$name" "$ourMedian" "$(realtime "$ourMedian")" "$ratio" \
        "$(printf '%.2f (%s)' "$perRound" "$range")"
done
peerProcessing=$(median <"$work/processing.peer")
echo "peer, processing alone (as velmorant_peer_host reports it): $peerProcessing s, $(realtime "$peerProcessing")x real time"
echo "speed vs peer = peer's CPU time / ours; above 1 we are faster."
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
