// The fuzz circuit alone: nanoseconds per circuit evaluation for each type, one
// sample at a time through process() and in blocks through processBlock() with 2
// circuits side by side (the audio path's stereo pair at 4x) and 6 (one type's
// calibration voices in the auto gain's model). "evaluations" counts circuit
// evaluations per second.

#include "dsp/circuit/FuzzCircuit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    // Length in samples of the input and of one pass through it, and so the factor that turns
    // iterations into evaluations in both counters.
    constexpr int blockLength = 2048;

    // Two sines whose peaks add to at most 0.6. At the 192 kHz the circuits are prepared for,
    // 0.013 and 0.0571 radians a sample come to about 397 Hz and 1745 Hz.
    std::vector<float> makeInput()
    {
        std::vector<float> input (blockLength);

        for (int i = 0; i < blockLength; ++i)
            input[(size_t) i] = (float) (0.4 * std::sin (0.013 * i) + 0.2 * std::sin (0.0571 * i));

        return input;
    }

    // One circuit runs on through all iterations without being prepared again, so preparation
    // stays outside the timed loop.
    void scalar (benchmark::State& state)
    {
        const auto type = (int) state.range (0);
        FuzzCircuit circuit;
        circuit.prepare (type, 192000.0);
        const auto input = makeInput();
        const auto drive = driveGain (type, 0.6f);

        for (auto _ : state)
        {
            // Adding up the outputs gives each of them a use; otherwise the compiler could drop
            // the calls being measured.
            auto sum = 0.0f;

            for (const auto x : input)
                sum += circuit.process (x, drive);

            benchmark::DoNotOptimize (sum);
        }

        // kIsRate divides the total by the measured time. A rate of 50 million a second means 20
        // ns per evaluation.
        state.counters["evaluations"] = benchmark::Counter ((double) state.iterations() * blockLength,
                                                            benchmark::Counter::kIsRate);
    }

    void block (benchmark::State& state)
    {
        const auto type = (int) state.range (0);
        const auto numCircuits = (int) state.range (1);
        const auto input = makeInput();
        std::vector<FuzzCircuit> circuits ((size_t) numCircuits);
        // Each circuit has its own copy of the input, because processBlock() takes writable sample
        // pointers.
        std::vector<std::vector<float>> samples ((size_t) numCircuits, input);
        std::vector<float> drives ((size_t) blockLength, driveGain (type, 0.6f));
        // These arrays have a fixed size, so numCircuits must not exceed maxBlockCircuits. All
        // circuits share one line of drive values, one per sample.
        FuzzCircuit* circuitPointers[FuzzCircuit::maxBlockCircuits] {};
        float* samplePointers[FuzzCircuit::maxBlockCircuits] {};
        const float* drivePointers[FuzzCircuit::maxBlockCircuits] {};

        for (int c = 0; c < numCircuits; ++c)
        {
            circuits[(size_t) c].prepare (type, 192000.0);
            circuitPointers[c] = &circuits[(size_t) c];
            samplePointers[c] = samples[(size_t) c].data();
            drivePointers[c] = drives.data();
        }

        for (auto _ : state)
        {
            // Refilled so that each pass starts from the same input; this copy is inside the timed
            // loop.
            for (auto& line : samples)
                std::copy (input.begin(), input.end(), line.begin());

            FuzzCircuit::processBlock (circuitPointers, samplePointers, drivePointers, numCircuits, blockLength);
            benchmark::DoNotOptimize (samples[0].data());
        }

        // With 6 circuits one iteration counts 6 * 2048 = 12288 evaluations.
        state.counters["evaluations"] = benchmark::Counter ((double) state.iterations() * blockLength * numCircuits,
                                                            benchmark::Counter::kIsRate);
    }
}

BENCHMARK (scalar)->ArgNames ({ "type" })->DenseRange (0, 2);
BENCHMARK (block)->ArgNames ({ "type", "circuits" })->ArgsProduct ({ { 0, 1, 2 }, { 2, 6 } });
