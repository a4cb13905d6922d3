#include "BenchProcessing.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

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

// The one main() of every benchmark binary: JUCE's message manager for the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
