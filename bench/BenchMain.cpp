#include "BenchProcessing.h"
#include "BenchSignals.h"

#if VELMORANT_BENCH_IN_PROCESS
 #include "dsp/simd/SimdKernels.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
    // The load on the machine, for reading the other figures of a run: the plain copy
    // of each 512-sample stereo block of the chain benchmarks' input at 48 kHz, with
    // nothing processed. Its "realtime" drops when other work shares the processor.
    void bufferCopy (benchmark::State& state)
    {
        constexpr int blockSize = 512;
        constexpr double rate = 48000.0;
        const auto input = BenchSignals::chord (rate);
        juce::AudioBuffer<float> block (2, blockSize);
        int position = 0;

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);

            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
            position = position + 2 * blockSize > input.getNumSamples() ? 0 : position + blockSize;
        }

        BenchProcessing::setRealtimeCounter (state, blockSize, rate);
    }
}

BENCHMARK (bufferCopy);

#if VELMORANT_BENCH_IN_PROCESS
namespace
{
    // --simd=scalar|baseline|avx2|avx512 runs the in-process benchmarks on that level
    // of the block kernels instead of the widest one; the option is taken out of argv.
    bool takeSimdOption (int& argc, char** argv)
    {
        constexpr const char* prefix = "--simd=";

        for (int i = 1; i < argc; ++i)
        {
            if (std::strncmp (argv[i], prefix, std::strlen (prefix)) != 0)
                continue;

            const auto* name = argv[i] + std::strlen (prefix);
            const std::pair<const char*, SimdKernels::Level> levels[] { { "scalar", SimdKernels::Level::scalar },
                                                                         { "baseline", SimdKernels::Level::baseline },
                                                                         { "avx2", SimdKernels::Level::avx2 },
                                                                         { "avx512", SimdKernels::Level::avx512 } };
            bool chosen = false;

            for (const auto& [levelName, level] : levels)
                if (std::strcmp (name, levelName) == 0)
                    chosen = SimdKernels::use (level);

            if (! chosen)
            {
                std::fprintf (stderr, "error: SIMD level '%s' is unknown or not available here\n", name);
                return false;
            }

            std::fprintf (stderr, "block kernels: %s\n", SimdKernels::active().name);
            std::memmove (argv + i, argv + i + 1, sizeof (char*) * (size_t) (argc - i));
            --argc;
            return true;
        }

        return true;
    }
}
#else
namespace
{
    // A benchmark of the built bundle has no level of its own to choose.
    bool takeSimdOption (int&, char**) { return true; }
}
#endif

// The one main() of every benchmark binary: JUCE's message manager for the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (! takeSimdOption (argc, argv))
        return 1;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
