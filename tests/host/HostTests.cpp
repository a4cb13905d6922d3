#include <gtest/gtest.h>

#include "host/HostedPlugin.h"

#include <cmath>

namespace
{
using HostedPlugin::Format;

struct DefaultParam
{
    const char* name;
    const char* defaultText;
};

// Host order, names and default texts as a host shows them.
const DefaultParam expectedParams[] = {
    { "Fuzz", "30" }, { "Tone", "50" }, { "Gate", "Off" }, { "Volume", "0.0 dB" }, { "Mix", "100" }, { "Auto Gain", "On" },
    { "In Low Gain", "0.0 dB" }, { "In Low Freq", "100 Hz" }, { "In Mid Gain", "0.0 dB" }, { "In Mid Freq", "800 Hz" },
    { "In High Gain", "0.0 dB" }, { "In High Freq", "3.00 kHz" }, { "In EQ Level", "0.0 dB" },
    { "Out Low Gain", "0.0 dB" }, { "Out Low Freq", "100 Hz" }, { "Out Mid Gain", "0.0 dB" }, { "Out Mid Freq", "800 Hz" },
    { "Out High Gain", "0.0 dB" }, { "Out High Freq", "5.00 kHz" }, { "Out EQ Level", "0.0 dB" },
    { "Mode", "Germanium" }, { "Bypass", "Off" }, { "In Mid Q", "0.80" }, { "Out Mid Q", "0.80" },
    { "In EQ On", "On" }, { "Out EQ On", "On" }, { "Gate Release", "120 ms" }, { "Gate Floor", "-\xe2\x88\x9e" },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostedFormat : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = HostedPlugin::load (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static void runOneBlock (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (sampleRate, blockSize);
        auto buffer = sineBlock (blockSize, 0);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        plugin.releaseResources();
    }

    static juce::AudioBuffer<float> sineBlock (int numSamples, int offset)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float s = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (i + offset) / sampleRate);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.5f * s);
        }
        return buffer;
    }
};

TEST_P (HostedFormat, ShowsTheParametersWithNamesAndDefaultTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Velmorant Fuzz");

    const auto& params = plugin->getParameters();

    if (GetParam() == Format::vst3)
    {
        ASSERT_EQ (params.size(), 28);
        for (int i = 0; i < 28; ++i)
        {
            EXPECT_EQ (params[i]->getName (100), expectedParams[i].name) << i;
            EXPECT_EQ (params[i]->getCurrentValueAsText(), juce::String::fromUTF8 (expectedParams[i].defaultText)) << i;
        }
    }
    else
    {
        // LV2 hosts list control ports by symbol and add their own enable port; the
        // ports carry values, not the plug-in's texts, except for the choice.
        EXPECT_EQ (params.size(), 29);
        for (const auto& expected : expectedParams)
            EXPECT_NE (HostedPlugin::findParameter (*plugin, expected.name), nullptr) << expected.name;
        EXPECT_EQ (HostedPlugin::findParameter (*plugin, "Mode")->getCurrentValueAsText(), "Germanium");
        EXPECT_EQ (HostedPlugin::findParameter (*plugin, "Gate")->getCurrentValueAsText(), "-96");
    }
}

TEST_P (HostedFormat, ProcessesABuffer)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = sineBlock (blockSize, block * blockSize);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s));
                energy += (double) s * s;
            }
    }
    EXPECT_GT (energy, 1.0);
    plugin->releaseResources();
}

TEST_P (HostedFormat, RoundTripsItsStateThroughTheHost)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    struct Change { const char* name; float normalised; };
    const Change changes[] = { { "Fuzz", 0.75f }, { "Mode", 1.0f }, { "Gate", 0.5f }, { "Out High Freq", 0.2f }, { "Tone", 0.1f } };
    for (const auto& c : changes)
    {
        auto* param = HostedPlugin::findParameter (*first, c.name);
        ASSERT_NE (param, nullptr) << c.name;
        param->beginChangeGesture();
        param->setValueNotifyingHost (c.normalised);
        param->endChangeGesture();
    }

    // Hosts deliver control values with the audio (LV2 does so only then).
    runOneBlock (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*second);

    for (auto* param : first->getParameters())
    {
        auto* restored = HostedPlugin::findParameter (*second, param->getName (100));
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getCurrentValueAsText(), param->getCurrentValueAsText()) << param->getName (100);
    }
    EXPECT_EQ (HostedPlugin::findParameter (*second, "Mode")->getCurrentValueAsText(), "Tube");
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedFormat, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return std::string (HostedPlugin::name (testInfo.param)); });
}
