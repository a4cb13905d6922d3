// Counts the heap allocations the plug-in binary makes while a host has it process audio,
// through each format's wrapper. This binary replaces the global allocation functions
// (host/PluginAllocationCounter.cpp), so it is kept apart from the other host tests.

#include <gtest/gtest.h>

#include "host/HostedPlugin.h"
#include "host/PluginAllocationCounter.h"

#include <cmath>

namespace
{
using HostedPlugin::Format;

constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;

// The end of the path of the binary each bundle holds.
std::string binaryOf (Format format)
{
    return format == Format::vst3 ? "Velmorant Fuzz.vst3/Contents/x86_64-linux/Velmorant Fuzz.so"
                                  : "Velmorant Fuzz.lv2/libVelmorant Fuzz.so";
}

class HostedAllocations : public ::testing::TestWithParam<Format> {};

TEST_P (HostedAllocations, ProcessingAllocatesNothingInsideThePlugin)
{
    juce::String error;
    auto plugin = HostedPlugin::load (GetParam(), sampleRate, maxBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (PluginAllocationCounter::watch (binaryOf (GetParam()))) << "the plug-in binary is not loaded";
    plugin->enableAllBuses();

    // The counter sees the plug-in's own allocations: preparing allocates its buffers.
    PluginAllocationCounter::reset();
    {
        PluginAllocationCounter::Armed armed;
        plugin->prepareToPlay (sampleRate, maxBlockSize);
    }
    EXPECT_GT (PluginAllocationCounter::fromPlugin(), 0) << "the counter does not see the plug-in";

    juce::AudioBuffer<float> buffer (2, maxBlockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const int blockSizes[] { 512, 64, 1, 333, 511, 128 };
    constexpr int numBlocks = 600;
    const char* moving[] { "Fuzz", "Tone", "Mix", "Mode", "Bypass", "Auto Gain", "In Low Freq" };

    PluginAllocationCounter::reset();
    for (int n = 0; n < numBlocks; ++n)
    {
        // The host moves parameters between blocks, as automation does.
        for (const auto* name : moving)
            if (auto* param = HostedPlugin::findParameter (*plugin, name); param != nullptr && random.nextInt (4) == 0)
                param->setValueNotifyingHost (random.nextFloat());

        const auto size = blockSizes[n % 6];
        buffer.setSize (2, size, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.03 * (n * maxBlockSize + i)));

        PluginAllocationCounter::Armed armed;
        plugin->processBlock (buffer, midi);
    }

    std::cout << HostedPlugin::name (GetParam()) << ": " << PluginAllocationCounter::fromPlugin() << " allocations inside the plug-in, "
              << PluginAllocationCounter::total() << " in all, over " << numBlocks << " blocks\n";
    EXPECT_EQ (PluginAllocationCounter::fromPlugin(), 0);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedAllocations, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return std::string (HostedPlugin::name (testInfo.param)); });
}
