#!/usr/bin/env bash
# Installs dependencies, builds everything and runs every test (GUI tests under Xvfb; the package
# test makes the Debian package and the archive and installs them into throw-away folders),
# then the DSP tests of a plain scalar build, and the two lean sanitizer builds (clang):
# the state fuzzer, the lilv host tests on the LV2 bundle and our CLAP host's on the .clap under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the thread test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/install-deps.sh
export CCACHE_BASEDIR="$(dirname "$PWD")"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
"${xvfb[@]}" ctest --test-dir build --output-on-failure --no-tests=error -j1 "$@"

# The plain scalar build of the signal chain (no SIMD kernels at all): the DSP tests,
# which link the DSP library alone, on the reference arithmetic. The main build above has
# run the block tests on every SIMD level this processor has (AVX2 and SSE2 here).
cmake -S . -B build-scalar -DCMAKE_BUILD_TYPE=Release -DVELMORANT_SIMD=scalar -DVELMORANT_BUILD_BENCHMARKS=OFF \
    -DVELMORANT_BUILD_TOOLS=OFF
cmake --build build-scalar -j"$(nproc)" --target velmorant_dsp_tests
build-scalar/velmorant_dsp_tests

# Each sanitizer build compiles only the shared code and the targets it checks (a list
# separated by spaces).
sanitizer_build()
{
    local dir="$1" targets="$2"
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@"
    # shellcheck disable=SC2086 # one word per target
    cmake --build "$dir" -j"$(nproc)" --target $targets
}

# The LV2 bundle and the .clap with their hosts add only the two wrappers (and the render tool,
# the CLAP renders' reference) to what the fuzzer compiles; under Xvfb for the CLAP editor test.
sanitizer_build build-fuzz "velmorant_state_fuzzer velmorant_lilv_tests velmorant_clap_tests" -DVELMORANT_BUILD_FUZZERS=ON
"${xvfb[@]}" ctest --test-dir build-fuzz --output-on-failure --no-tests=error

sanitizer_build build-tsan velmorant_thread_tests -DVELMORANT_TSAN=ON
"${xvfb[@]}" ctest --test-dir build-tsan --output-on-failure --no-tests=error
