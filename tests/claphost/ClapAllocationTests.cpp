// Counts the heap allocations the .clap makes while our CLAP host has it process audio with
// parameter events inside the blocks. This binary replaces the global allocation functions
// (host/PluginAllocationCounter.cpp), so it is kept apart from the other CLAP host tests.

#include <gtest/gtest.h>

#include "claphost/ClapHost.h"
#include "claphost/ClapParameterIds.h"
#include "host/PluginAllocationCounter.h"

#include <cmath>
#include <iostream>

namespace
{
const std::string clapFile = VELMORANT_CLAP_FILE;

TEST (ClapAllocations, ProcessingAllocatesNothingInsideThePlugin)
{
    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    const auto name = clapFile.substr (clapFile.find_last_of ('/') + 1);
    ASSERT_TRUE (PluginAllocationCounter::watch (name)) << "the .clap is not loaded";

    // The counter sees the plug-in's own allocations: activating allocates its buffers.
    PluginAllocationCounter::reset();
    {
        PluginAllocationCounter::Armed armed;
        ASSERT_TRUE (host.activate (48000.0, 4096));
    }
    EXPECT_GT (PluginAllocationCounter::fromPlugin(), 0) << "the counter does not see the plug-in";

    const char* moving[] { "fuzz", "tone", "mix", "mode", "bypass", "autogain", "inLowFreq", "gateRelease" };
    const uint32_t blockSizes[] { 4096, 64, 1, 333, 511, 128, 2048 };
    constexpr int numBlocks = 500;
    std::vector<float> inLeft (4096), inRight (4096), outLeft (4096), outRight (4096);
    uint32_t random = 7;

    ClapHost::AudioThreadScope audioThread;
    PluginAllocationCounter::reset();
    for (int n = 0; n < numBlocks; ++n)
    {
        const auto size = blockSizes[n % 7];
        for (uint32_t i = 0; i < size; ++i)
            inLeft[i] = inRight[i] = 0.3f * (float) std::sin (0.03 * (n * 4096 + (int) i));

        // Events made before arming: the host's own work.
        ClapHost::Events events;
        for (const auto* id : moving)
        {
            random = random * 1664525u + 1013904223u;
            if ((random >> 28) < 4)
                events.setValue ((random >> 8) % size, hashOfStringId (id), id == std::string ("mode") ? (double) ((random >> 4) % 3) : (double) ((random >> 8) & 0xff) / 255.0);
        }

        PluginAllocationCounter::Armed armed;
        host.process ({ inLeft.data(), inRight.data() }, { outLeft.data(), outRight.data() }, size, events);
    }

    std::cout << "CLAP: " << PluginAllocationCounter::fromPlugin() << " allocations inside the plug-in, " << PluginAllocationCounter::total()
              << " in all, over " << numBlocks << " blocks\n";
    EXPECT_EQ (PluginAllocationCounter::fromPlugin(), 0);
    host.stopProcessing();
}
}
