#!/usr/bin/env bash
# Builds Velmorant Fuzz (Release), makes the Debian package and the archive in dist/, installs
# the plug-ins (LV2, VST3, CLAP) and the factory presets for this user from the archive (its install.sh), and
# renders a demo riff through a few settings and a preset into out/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/install-deps.sh
export CCACHE_BASEDIR="$(dirname "$PWD")"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_BUILD_TESTS=OFF -DVELMORANT_BUILD_BENCHMARKS=OFF
cmake --build build-release -j"$(nproc)"

# The packages, from the install rules; the archive's install.sh puts the plug-ins in ~/.lv2,
# ~/.vst3, ~/.clap and the presets where their hosts look.
rm -rf build-release/packages build-release/user-install
cpack --config build-release/CPackConfig.cmake -B build-release/packages
mkdir -p dist build-release/user-install
cp build-release/packages/*.deb build-release/packages/*.tar.gz dist/
tar -xzf build-release/packages/*.tar.gz -C build-release/user-install
build-release/user-install/*/install.sh

mkdir -p out
render="build-release/velmorant-render"
"build-release/velmorant-riff" out/riff-clean.wav
"$render" --compensate --set mode=Germanium --set fuzz=0.5 out/riff-clean.wav out/riff-germanium.wav
"$render" --compensate --set mode=Silicon --set fuzz=0.7 --set tone=60% out/riff-clean.wav out/riff-silicon.wav
"$render" --compensate --set mode=Tube --set fuzz=0.9 --set tone=0.4 --set gate=-60 out/riff-clean.wav out/riff-tube.wav
"$render" --compensate --set mode=Silicon --set fuzz=1 --set mix=0.5 --set inLowGain=-6 --set outHighGain=3 \
    --save-state out/blend.state out/riff-clean.wav out/riff-blend.wav
"$render" --compensate --preset "Sixties Lead" out/riff-clean.wav out/riff-sixties-lead.wav

echo
echo "Packages in $PWD/dist:"
ls -1 build-release/packages/*.deb build-release/packages/*.tar.gz | xargs -n1 basename
echo "Standalone: $PWD/build-release/VelmorantFuzz_artefacts/Release/Standalone/Velmorant Fuzz"
echo "Demo renders in $PWD/out:"
ls -1 out
