// Denormals: the cost of the audio path on loud input, and on the silence that follows a
// loud passage, while every filter, oversampler, delay and gain in the chain decays
// towards zero. Without flush-to-zero those tails become denormal numbers that cost many
// times more; with it, silence after loud input costs no more than the loud input.
// Stereo, 512-sample blocks, 48 kHz, each fuzz type; "realtime" is seconds of audio
// processed per CPU second.

#include "BenchProcessing.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int loudBlocks = 24;     // 0.25 s of loud playing before each silence
    constexpr int silentBlocks = 188;  // 2 s of silence after it, all of it measured

    void setParameter (FuzzBoxProcessor& processor, const char* id, float value)
    {
        BenchProcessing::setParameter (processor.apvts, id, value);
    }

    // Gate off and both equalisers boosting, so that nothing cuts the tails short.
    void prepare (FuzzBoxProcessor& processor, int type)
    {
        setParameter (processor, ParamIds::mode, (float) type);
        setParameter (processor, "fuzz", 0.8f);
        setParameter (processor, "gate", -96.0f);
        setParameter (processor, "mix", 0.8f);
        setParameter (processor, "inLowGain", 6.0f);
        setParameter (processor, "inMidGain", 6.0f);
        setParameter (processor, "outHighGain", 6.0f);
        setParameter (processor, "outMidGain", -6.0f);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void fillLoud (juce::AudioBuffer<float>& block, juce::Random& random, int& phase)
    {
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const float s = 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * phase / sampleRate)
                          + 0.1f * (random.nextFloat() - 0.5f);
            block.setSample (0, i, s);
            block.setSample (1, i, 0.8f * s);
        }
    }

    // One processor of the given type, prepared, with a block to run through it.
    struct Rig
    {
        explicit Rig (int typeToUse) : type (typeToUse) { prepare (processor, type); }

        void process()
        {
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        void finish (benchmark::State& state) const
        {
            BenchProcessing::setRealtimeCounter (state, blockSize, sampleRate);
            state.SetLabel (Parameters::modeNames()[type].toStdString());
        }

        int type;
        FuzzBoxProcessor processor;
        juce::AudioBuffer<float> block { 2, blockSize };
        juce::MidiBuffer midi;
        juce::Random random { 3 };
        int phase = 0;
    };

    void loudInput (benchmark::State& state)
    {
        Rig rig ((int) state.range (0));

        for (auto _ : state)
        {
            fillLoud (rig.block, rig.random, rig.phase);
            rig.process();
        }

        rig.finish (state);
    }

    void silenceAfterLoudInput (benchmark::State& state)
    {
        Rig rig ((int) state.range (0));
        int silentLeft = 0;

        for (auto _ : state)
        {
            if (silentLeft == 0)
            {
                state.PauseTiming();
                for (int b = 0; b < loudBlocks; ++b)
                {
                    fillLoud (rig.block, rig.random, rig.phase);
                    rig.process();
                }
                silentLeft = silentBlocks;
                state.ResumeTiming();
            }

            rig.block.clear();
            rig.process();
            --silentLeft;
        }

        rig.finish (state);
    }

    // Silence from the start, with no tails to decay: what silence itself costs.
    void silenceOnly (benchmark::State& state)
    {
        Rig rig ((int) state.range (0));

        for (auto _ : state)
        {
            rig.block.clear();
            rig.process();
        }

        rig.finish (state);
    }
}

BENCHMARK (loudInput)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (silenceAfterLoudInput)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (silenceOnly)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
