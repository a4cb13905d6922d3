#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

// What the processor benchmarks share: setting a parameter by its real value,
// streaming an input through a processor in host-sized blocks, and the
// "realtime" counter (seconds of audio processed per CPU second).
namespace BenchProcessing
{
    inline void setParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline void setRealtimeCounter (benchmark::State& state, int blockSize, double sampleRate)
    {
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    // The benchmark loop: one block of the input per iteration (its first
    // numChannels channels), from its start again once the next block would run
    // past its end.
    inline void streamBlocks (benchmark::State& state, juce::AudioProcessor& processor,
                              const juce::AudioBuffer<float>& input, int blockSize, int numChannels = 2)
    {
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : state)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);

            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            position += blockSize;

            if (position + blockSize > input.getNumSamples())
                position = 0;
        }
    }
}
