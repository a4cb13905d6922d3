#!/usr/bin/env bash
# Installs dependencies, builds everything and runs every test (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/install-deps.sh
export CCACHE_BASEDIR="$(dirname "$PWD")"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
