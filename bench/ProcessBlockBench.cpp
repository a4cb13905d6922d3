// The whole audio path through processBlock: stereo, 512-sample host blocks,
// each fuzz type at 44.1, 48 and 96 kHz. "realtime" is seconds of audio
// processed per CPU second. processBlockStereo runs the chain with the fuzz,
// the gate and the mix set; fullChainStereo also switches on both equalisers
// (every band boosted or cut) and the auto gain: everything the plug-in can run.

#include "BenchProcessing.h"
#include "BenchSignals.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;

    void setParameter (FuzzBoxProcessor& processor, const char* id, float value)
    {
        BenchProcessing::setParameter (processor.apvts, id, value);
    }

    void run (benchmark::State& state, bool everything)
    {
        const auto rate = (double) state.range (0);
        const auto type = (int) state.range (1);

        FuzzBoxProcessor processor;
        setParameter (processor, ParamIds::mode, (float) type);
        setParameter (processor, ParamIds::fuzz, 0.6f);
        setParameter (processor, ParamIds::gate, -70.0f);
        setParameter (processor, ParamIds::mix, 0.8f);
        setParameter (processor, ParamIds::autoGain, everything ? 1.0f : 0.0f);

        if (everything)
        {
            for (const auto* side : { "in", "out" })
            {
                const juce::String prefix (side);
                setParameter (processor, (prefix + "EqOn").toRawUTF8(), 1.0f);
                setParameter (processor, (prefix + "LowGain").toRawUTF8(), 4.0f);
                setParameter (processor, (prefix + "MidGain").toRawUTF8(), -3.0f);
                setParameter (processor, (prefix + "HighGain").toRawUTF8(), 2.5f);
                setParameter (processor, (prefix + "Level").toRawUTF8(), -1.0f);
            }
        }

        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        const auto input = BenchSignals::chord (rate);
        BenchProcessing::streamBlocks (state, processor, input, blockSize);
        BenchProcessing::setRealtimeCounter (state, blockSize, rate);
        state.SetLabel (Parameters::modeNames()[type].toStdString());
    }

    void processBlockStereo (benchmark::State& state) { run (state, false); }
    void fullChainStereo (benchmark::State& state) { run (state, true); }
}

BENCHMARK (processBlockStereo)
    ->ArgNames ({ "rate", "type" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (fullChainStereo)
    ->ArgNames ({ "rate", "type" })
    ->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
