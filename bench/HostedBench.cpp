// The plug-in as a host sees it: the built VST3 bundle loaded through JUCE's own
// hosting classes, everything on (both equalisers with every band boosted or cut,
// the gate, the auto gain), stereo, 512-sample blocks, each fuzz type at 48 and
// 96 kHz. "realtime" is seconds of audio processed per CPU second, the same figure
// as fullChainStereo in velmorant_chain_bench but through the host interface.

#include "BenchProcessing.h"
#include "BenchSignals.h"
#include "host/HostedPlugin.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;

    // Sets a parameter by its host-visible name to a value in its own units, given its range.
    void set (juce::AudioPluginInstance& plugin, const char* name, float value, float min, float max)
    {
        if (auto* parameter = HostedPlugin::findParameter (plugin, name))
            parameter->setValueNotifyingHost ((value - min) / (max - min));
    }

    void hostedFullChain (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        const auto type = (int) state.range (1);

        juce::String error;
        auto plugin = HostedPlugin::load (HostedPlugin::Format::vst3, rate, blockSize, error);

        if (plugin == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        set (*plugin, "Mode", (float) type, 0.0f, 2.0f);
        set (*plugin, "Fuzz", 0.7f, 0.0f, 1.0f);
        set (*plugin, "Gate", -70.0f, -96.0f, 0.0f);
        set (*plugin, "Mix", 0.8f, 0.0f, 1.0f);
        set (*plugin, "Auto Gain", 1.0f, 0.0f, 1.0f);

        for (const auto* side : { "In", "Out" })
        {
            const juce::String prefix (side);
            set (*plugin, (prefix + " EQ On").toRawUTF8(), 1.0f, 0.0f, 1.0f);
            set (*plugin, (prefix + " Low Gain").toRawUTF8(), 4.0f, -15.0f, 15.0f);
            set (*plugin, (prefix + " Mid Gain").toRawUTF8(), -3.0f, -15.0f, 15.0f);
            set (*plugin, (prefix + " High Gain").toRawUTF8(), 2.5f, -15.0f, 15.0f);
            set (*plugin, (prefix + " EQ Level").toRawUTF8(), -1.0f, -15.0f, 15.0f);
        }

        plugin->setPlayConfigDetails (2, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);

        const auto input = BenchSignals::chord (rate);
        BenchProcessing::streamBlocks (state, *plugin, input, blockSize);
        plugin->releaseResources();
        BenchProcessing::setRealtimeCounter (state, blockSize, rate);
        state.SetLabel (type == 0 ? "Germanium" : (type == 1 ? "Silicon" : "Tube"));
    }
}

BENCHMARK (hostedFullChain)
    ->ArgNames ({ "rate", "type" })
    ->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
