#!/usr/bin/env bash
# The plug-in in a real DAW: headless Ardour 7 (ardour7-lua, "None (Dummy)" backend) records a
# take, then, in a copy of that session for each format (LV2 and VST3), inserts the plug-in, sets
# Silicon / fuzz 0.7 / tone 0.6 / mix 0.8 / gate Off, exports, saves, reopens and exports again. The
# exports must be bit-identical to each other, across formats, and to velmorant-render
# --compensate on the recorded take. Then, in a further copy, the mix goes to 0 and the session
# is exported at Standard, the quality is set to High in the saved plug-in state, and the
# reopened session is exported again: Ardour must read the new latency, so that both exports are
# the take itself, to the sample.
#
# usage: scripts/ardour-check.sh [BUILD_DIR]     (default: build; needs the LV2 and VST3
#                                                 bundles and velmorant-render built there)
#
# Every step runs in an ardour7-lua process of its own (Ardour 7.3's headless session does not
# survive a second export in one process); a step that crashes fails the check.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
artefacts="$build/VelmorantFuzz_artefacts/Release"
render="$build/velmorant-render"
wavtool="$here/ardour-check/wavtool.py"
lua="$here/ardour-check/session.lua"

for needed in "$artefacts/LV2/Velmorant Fuzz.lv2" "$artefacts/VST3/Velmorant Fuzz.vst3" "$render"; do
    [ -e "$needed" ] || { echo "missing $needed: build the plug-in and velmorant-render first" >&2; exit 1; }
done
# Headless Ardour 7 (Debian package ardour, large): installed here if missing, since
# nothing else needs it.
if ! command -v ardour7-lua > /dev/null; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends ardour
fi
command -v ardour7-lua > /dev/null || { echo "ardour7-lua is missing (Debian package ardour)" >&2; exit 1; }

work="$(mktemp -d /tmp/velmorant-ardour.XXXXXX)"
echo "working in $work"

# Ardour 7.3's AVX-512 mixing routines write past the end of a buffer when source and destination
# are not equally aligned, which corrupts its heap on export, with or without plug-ins (fixed in
# Ardour 8.10). Where the processor has AVX-512, Ardour is told to use its AVX routines instead
# (these flags: SSE, AVX and FMA on, AVX-512 off; right where AVX-512 is, since it comes with both).
if grep -qw avx512f /proc/cpuinfo; then
    export ARDOUR_FPU_FLAGS=95
    echo "AVX-512 processor: Ardour runs with ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS"
fi

# Ardour runs with a home of its own: the built bundles installed as a musician installs them,
# and a 32-bit float WAV export preset.
export HOME="$work/home"
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.config/ardour7/export"
cp -r "$artefacts/LV2/Velmorant Fuzz.lv2" "$HOME/.lv2/"
cp -r "$artefacts/VST3/Velmorant Fuzz.vst3" "$HOME/.vst3/"
# Ardour trusts its plug-in cache only when it is newer than the plug-in, to the second.
find "$HOME/.lv2" "$HOME/.vst3" -exec touch -d "1 minute ago" {} +
preset="7d1f5c2e-5a3b-4c1d-9e8f-0a1b2c3d4e5f"
cat > "$HOME/.config/ardour7/export/velmorant-float.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="Velmorant float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF
# Ardour finds VST3 plug-ins through its scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Velmorant Fuzz.vst3"
mkdir -p "$work/export"

# run_step TASK FORMAT NAME [SESSION]: one ardour7-lua process on the session folder (default:
# the format's); it must finish its work, export NAME (if given) and exit cleanly.
run_step()
{
    local task="$1" format="$2" name="$3" session="${4:-$work/$2}" log
    log="$work/$format-$task${name:+-$name}.log"
    case "$task" in
        record) rm -rf "$session" ;;
        insert) rm -rf "$session"; cp -r "$work/take" "$session" ;;
    esac
    local exportDir="$work/export-steps/$format-$task"
    rm -rf "$exportDir"
    mkdir -p "$exportDir"
    rm -f "$work/export/$name.wav"
    local status=0
    VELMORANT_TASK="$task" VELMORANT_FORMAT="$format" VELMORANT_SESSION="$session" \
    VELMORANT_EXPORT="$exportDir" VELMORANT_NAME="$name" VELMORANT_PRESET="$preset" \
        timeout 600 ardour7-lua "$lua" > "$log" 2>&1 || status=$?
    # The step's one export, under the name the comparisons use.
    local exported=("$exportDir"/*.wav)
    if [ -n "$name" ] && [ -s "${exported[0]}" ]; then mv "${exported[0]}" "$work/export/$name.wav"; fi
    if [ "$status" -eq 0 ] && grep -q VELMORANT-TASK-DONE "$log" && { [ -z "$name" ] || [ -s "$work/export/$name.wav" ]; }; then
        echo "  $format $task: done${name:+, latency $(latency_of "$log")}"
        return 0
    fi
    if grep -q VELMORANT-TASK-DONE "$log"; then
        echo "  $format $task: work done, then exit status $status (log: $log)"
    else
        echo "  $format $task: failed with exit status $status (log: $log)"
    fi
    grep -E '\[velmorant\] FAILED|^Error' "$log" || true
    return 1
}

# The latency Ardour read in the export of a step's log (empty if it printed none).
latency_of()
{
    { grep -o 'latency [0-9]*' "$1" || true; } | tail -1 | cut -d' ' -f2
}

result=0
echo "take:"
run_step record take "" || { echo "FAIL: no take recorded (logs in $work)"; exit 1; }

# What the track feeds the plug-in: a second of silence, then the take. Ardour fades playback in
# when the transport starts; the take is placed after that fade.
takes=("$work/take"/interchange/*/audiofiles/*.wav)
[ "${#takes[@]}" -eq 2 ] || { echo "expected a left and a right take, found: ${takes[*]}"; exit 1; }

# The plug-in's own renderer on the same input. The auto gain moves every 32 samples, counted
# from the start of the plug-in's stream, and Ardour runs the plug-in from before the exported
# range: the reference starts 0 to 31 samples of silence earlier (those samples are skipped
# in the comparison); one of these phases must match sample for sample.
render_reference()
{
    local lead="$1"
    python3 "$wavtool" input $((48000 + lead)) "${takes[0]}" "${takes[1]}" "$work/input.wav"
    "$render" --set mode=Silicon --set fuzz=0.7 --set tone=0.6 --set mix=0.8 --set gate=Off \
        --block 512 --compensate "$work/input.wav" "$work/render.wav" > /dev/null
}

compare_with_render()
{
    local lead
    for lead in $(seq 0 31); do
        render_reference "$lead"
        if python3 "$wavtool" compare "$1" "$work/render.wav" "$lead" > /dev/null; then
            echo "bit-identical, the reference started $lead samples earlier"
            return 0
        fi
    done
    render_reference 0
    python3 "$wavtool" compare "$1" "$work/render.wav"
    return 1
}

# What the track plays: a second of silence, then the take.
python3 "$wavtool" input 48000 "${takes[0]}" "${takes[1]}" "$work/take.wav"

for format in LV2 VST3; do
    echo "$format:"
    run_step insert "$format" "$format-first" || { result=1; continue; }
    run_step reopen "$format" "$format-second" || { result=1; continue; }

    echo -n "  first export against velmorant-render: "
    compare_with_render "$work/export/$format-first.wav" || result=1
    echo -n "  export after reopening against the first: "
    python3 "$wavtool" compare "$work/export/$format-first.wav" "$work/export/$format-second.wav" || result=1

    # Mix 0 at Standard, then High through the saved state: the dry signal, with the latency
    # Ardour compensates, is the take to the sample at both.
    high="$work/$format-high"
    rm -rf "$high"
    cp -r "$work/$format" "$high"
    run_step mix0 "$format" "$format-standard-mix0" "$high" || { result=1; continue; }
    python3 "$wavtool" high "$high" || { result=1; continue; }
    run_step reopen "$format" "$format-high-mix0" "$high" || { result=1; continue; }
    for step in "mix0 standard 4" "reopen high 5"; do
        read -r task quality expected <<< "$step"
        latency="$(latency_of "$work/$format-$task-$format-$quality-mix0.log")"
        echo -n "  $quality at mix 0 (latency ${latency:-unknown}, expected $expected) against the take: "
        if [ "$latency" != "$expected" ]; then echo "wrong latency"; result=1; continue; fi
        python3 "$wavtool" compare "$work/export/$format-$quality-mix0.wav" "$work/take.wav" || result=1
    done
done

if [ -s "$work/export/LV2-first.wav" ] && [ -s "$work/export/VST3-first.wav" ]; then
    echo -n "LV2 export against VST3 export: "
    python3 "$wavtool" compare "$work/export/LV2-first.wav" "$work/export/VST3-first.wav" || result=1
fi

if [ "$result" -eq 0 ]; then
    echo "PASS"
    rm -rf "$work"
else
    echo "FAIL (files kept in $work)"
fi
exit "$result"
