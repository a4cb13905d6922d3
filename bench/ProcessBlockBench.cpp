// The whole audio path through processBlock, 512-sample host blocks. "realtime" is
// seconds of audio processed per CPU second.
//  - fullChain: everything the plug-in can run at once: both equalisers on with every
//    band boosted or cut, the gate, the auto gain, "fuzz" at 0.7 and a partial mix;
//    each fuzz type at 48 and 96 kHz, stereo and mono, at each oversampling quality
//    (0 standard, 1 high, 2 highest, as velmorant-render's --quality).
//  - processBlockStereo: the same chain with the equalisers at their defaults and the
//    auto gain off, stereo, at 44.1, 48 and 96 kHz.

#include "BenchProcessing.h"
#include "BenchQuality.h"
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

    void run (benchmark::State& state, bool everything, int numChannels, int quality)
    {
        const auto rate = (double) state.range (0);
        const auto type = (int) state.range (1);

        FuzzBoxProcessor processor;
        setParameter (processor, ParamIds::mode, (float) type);
        setParameter (processor, ParamIds::fuzz, everything ? 0.7f : 0.6f);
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

        const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout ({ { layout }, { layout } });
        BenchQuality::apply (processor, quality);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        const auto input = BenchSignals::chord (rate);
        BenchProcessing::streamBlocks (state, processor, input, blockSize, numChannels);
        BenchProcessing::setRealtimeCounter (state, blockSize, rate);
        state.SetLabel (Parameters::modeNames()[type].toStdString() + (numChannels == 1 ? " mono " : " stereo ")
                        + BenchQuality::name (quality));
    }

    void processBlockStereo (benchmark::State& state) { run (state, false, 2, 0); }
    void fullChain (benchmark::State& state) { run (state, true, (int) state.range (2), (int) state.range (3)); }
}

BENCHMARK (processBlockStereo)
    ->ArgNames ({ "rate", "type" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (fullChain)
    ->ArgNames ({ "rate", "type", "channels", "quality" })
    ->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2 }, { 2, 1 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
