#!/usr/bin/env bash
# Builds Velmorant Fuzz (Release), installs the VST3 and LV2 bundles and the CLAP file for this user,
# and renders a demo riff through a few settings into out/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/install-deps.sh
export CCACHE_BASEDIR="$(dirname "$PWD")"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_BUILD_TESTS=OFF -DVELMORANT_BUILD_BENCHMARKS=OFF
cmake --build build-release -j"$(nproc)" --target VelmorantFuzz_VST3 VelmorantFuzz_LV2 VelmorantFuzz_CLAP VelmorantFuzz_Standalone velmorant-render velmorant-riff

artefacts="build-release/VelmorantFuzz_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap"
rm -rf "$HOME/.vst3/Velmorant Fuzz.vst3" "$HOME/.lv2/Velmorant Fuzz.lv2" "$HOME/.clap/Velmorant Fuzz.clap"
cp -r "$artefacts/VST3/Velmorant Fuzz.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Velmorant Fuzz.lv2" "$HOME/.lv2/"
cp "$artefacts/CLAP/Velmorant Fuzz.clap" "$HOME/.clap/"

mkdir -p out
render="build-release/velmorant-render"
"build-release/velmorant-riff" out/riff-clean.wav
"$render" --compensate --set mode=Germanium --set fuzz=0.5 out/riff-clean.wav out/riff-germanium.wav
"$render" --compensate --set mode=Silicon --set fuzz=0.7 --set tone=60% out/riff-clean.wav out/riff-silicon.wav
"$render" --compensate --set mode=Tube --set fuzz=0.9 --set tone=0.4 --set gate=-60 out/riff-clean.wav out/riff-tube.wav
"$render" --compensate --set mode=Silicon --set fuzz=1 --set mix=0.5 --set inLowGain=-6 --set outHighGain=3 \
    --save-state out/blend.state out/riff-clean.wav out/riff-blend.wav

echo
echo "Installed: $HOME/.vst3/Velmorant Fuzz.vst3"
echo "Installed: $HOME/.lv2/Velmorant Fuzz.lv2"
echo "Installed: $HOME/.clap/Velmorant Fuzz.clap"
echo "Standalone: $PWD/$artefacts/Standalone/Velmorant Fuzz"
echo "Demo renders in $PWD/out:"
ls -1 out
