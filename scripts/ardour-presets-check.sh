#!/usr/bin/env bash
# The factory presets in a real DAW: headless Ardour 7 (ardour7-lua, "None (Dummy)" backend),
# with the plug-in and its presets installed as ./run.sh installs them, finds every preset of
# the table by its name in the LV2 plug-in's and in the VST3 plug-in's preset list, and loads
# each LV2 one.
#
# usage: scripts/ardour-presets-check.sh [BUILD_DIR]    (default: build; needs the LV2 and VST3
#                                                        bundles and the presets built there)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
artefacts="$build/VelmorantFuzz_artefacts/Release"
table="$here/../Resources/presets/factory-presets.txt"

for needed in "$artefacts/LV2/Velmorant Fuzz.lv2" "$artefacts/VST3/Velmorant Fuzz.vst3" \
              "$artefacts/Presets/LV2/Velmorant Fuzz Presets.lv2" "$artefacts/Presets/VST3 Presets"; do
    [ -e "$needed" ] || { echo "missing $needed: build the plug-in and its presets first" >&2; exit 1; }
done
command -v ardour7-lua > /dev/null || { echo "ardour7-lua is missing (Debian package ardour; scripts/ardour-check.sh installs it)" >&2; exit 1; }

work="$(mktemp -d /tmp/velmorant-ardour-presets.XXXXXX)"
echo "working in $work"
export HOME="$work/home"
vst3_presets="$HOME/.vst3/presets/Velmorant/Velmorant Fuzz"
mkdir -p "$HOME/.lv2" "$vst3_presets"
cp -r "$artefacts/LV2/Velmorant Fuzz.lv2" "$artefacts/Presets/LV2/Velmorant Fuzz Presets.lv2" "$HOME/.lv2/"
cp -r "$artefacts/VST3/Velmorant Fuzz.vst3" "$HOME/.vst3/"
cp "$artefacts/Presets/VST3 Presets/"*.vstpreset "$vst3_presets/"
# Ardour trusts its plug-in cache only when it is newer than the plug-in, to the second.
find "$HOME/.lv2" "$HOME/.vst3" -exec touch -d "1 minute ago" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Velmorant Fuzz.vst3"

names="$(sed -n 's/^preset *= *//p' "$table")"
count="$(printf '%s\n' "$names" | wc -l)"
log="$work/presets.log"
# Debian 12's Ardour 7.3 writes past its buffers in its AVX-512 mixing routines (see
# scripts/ardour-check.sh): on such a processor it runs its AVX and FMA routines instead.
if grep -qw avx512f /proc/cpuinfo; then
    export ARDOUR_FPU_FLAGS=95
fi
# A crash, even after the work is done, fails the check.
status=0
VELMORANT_SESSION="$work/session" VELMORANT_PRESETS="$names" \
    timeout 600 ardour7-lua "$here/ardour-check/presets.lua" > "$log" 2>&1 || status=$?

grep -q VELMORANT-TASK-DONE "$log" || { grep '\[velmorant\]' "$log" >&2; echo "FAILED: the Ardour task did not finish (log: $log)" >&2; exit 1; }
[ "$status" -eq 0 ] || { echo "FAILED: Ardour exited with status $status (log: $log)" >&2; exit 1; }
grep '\[velmorant\] .* does not list' "$log" >&2 || true
lv2="$(sed -n 's/.*VELMORANT-PRESETS LV2 //p' "$log")"
vst3="$(sed -n 's/.*VELMORANT-PRESETS VST3 //p' "$log")"
echo "table: $count presets; Ardour lists (found, loaded): LV2 $lv2, VST3 $vst3"
[ "$lv2" = "$count $count" ] && [ "${vst3%% *}" = "$count" ] || { echo "FAILED (log: $log)" >&2; exit 1; }
echo "OK"
rm -rf "$work"
