// Counts heap allocations made inside processBlock. This binary replaces the
// global allocation functions, so it is kept apart from the other tests.

#include "support/ChainHarness.h"

#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Per thread, so only allocations on the thread that opened the region are counted. Both this
    // flag and the counter are constant-initialised, so `operator new` can already use them while
    // other statics are being constructed.
    thread_local bool countingAllocations = false;
    std::atomic<int> allocationCount { 0 };

    void* allocate (std::size_t size)
    {
        if (countingAllocations)
            ++allocationCount;

        // `malloc (0)` may return null, but this form of `operator new` must return a valid
        // pointer, so an empty request asks for one byte.
        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        // The throwing form may not return null; running out of memory ends the process here
        // instead of raising `std::bad_alloc`.
        std::abort();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countingAllocations)
            ++allocationCount;

        const auto align = static_cast<std::size_t> (alignment);
        // Rounds up to a multiple of the alignment, as `aligned_alloc` expects: 100 bytes at
        // alignment 64 give 163 / 64 = 2, so 128. Size 0 rounds to 0 and is replaced by one full
        // alignment unit below.
        const auto rounded = (size + align - 1) / align * align;

        if (auto* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return memory;

        std::abort();
    }

    // Counts for as long as it is in scope. Regions must not nest: the inner destructor clears the
    // flag and would end the outer region too.
    struct CountAllocations
    {
        CountAllocations() { countingAllocations = true; }
        ~CountAllocations() { countingAllocations = false; }
    };
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms report failure by returning null, so they call `malloc` directly rather than
// `allocate`, which aborts.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Memory from `malloc` and from `aligned_alloc` is both released by `free`, so every delete form
// can share one body.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

TEST (AudioThread, CountsAnAllocationWhenThereIsOne)
{
    // The hook itself works: an allocation inside the counted region is seen.
    allocationCount = 0;
    {
        CountAllocations counting;
        auto* leak = new std::vector<float> (16);
        delete leak;
    }
    // One allocation for the vector object and one for its 16 floats; deleting adds nothing.
    EXPECT_EQ (allocationCount.load(), 2);
}

TEST (AudioThread, ProcessBlockNeverAllocates)
{
    for (const auto mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        ChainHarness harness;

        if (mono)
            harness.setMono();

        harness.prepare (48000.0, 512);

        const auto input = TestSignals::chord (2, 48000, 48000.0, 0.8f);
        juce::AudioBuffer<float> block (2, 1500);
        juce::MidiBuffer midi;
        juce::Random random (99);
        const int blockSizes[] { 512, 1500, 64, 1, 333, 511 };

        allocationCount = 0;

        for (int n = 0; n < 1200; ++n)
        {
            // Parameters move between blocks, on the message side of the fence.
            harness.set (ParamIds::fuzz, random.nextFloat());
            harness.set (ParamIds::tone, random.nextFloat());
            harness.set (ParamIds::volume, -36.0f + 48.0f * random.nextFloat());
            harness.set (ParamIds::mix, random.nextFloat());
            harness.set (ParamIds::gate, -96.0f + 96.0f * random.nextFloat());
            harness.set (ParamIds::gateRelease, 10.0f + 990.0f * random.nextFloat());
            harness.set (ParamIds::gateFloor, -60.0f * random.nextFloat());
            harness.set (ParamIds::autoGain, (n / 40) % 2 == 0 ? 1.0f : 0.0f);
            harness.set (ParamIds::bypass, (n / 70) % 3 == 1 ? 1.0f : 0.0f);
            harness.set (ParamIds::mode, (float) ((n / 25) % 3));
            harness.set ("inLowGain", -15.0f + 30.0f * random.nextFloat());
            harness.set ("inMidQ", 0.5f + random.nextFloat());
            harness.set ("outHighFreq", 1000.0f + 15000.0f * random.nextFloat());

            // The oversampling level changes too: the quality, and the host's offline
            // flag with offline renders at Highest; with them the latency (4 and 5), so
            // that the dry path moves between its delays.
            harness.processor.setRealTimeQuality ((n / 30) % 2 == 0 ? OversamplingQuality::RealTime::standard
                                                                    : OversamplingQuality::RealTime::high);
            harness.processor.setOfflineQuality ((n / 55) % 2 == 0 ? OversamplingQuality::Offline::highest
                                                                   : OversamplingQuality::Offline::asRealTime);
            harness.processor.setNonRealtime ((n / 45) % 3 == 2);

            const auto size = blockSizes[n % 6];
            block.setSize (2, size, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, (n * 512) % (48000 - 1500), size);

            if (n % 97 == 0)
                block.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

            CountAllocations counting;
            harness.processor.processBlock (block, midi);
        }

        EXPECT_EQ (allocationCount.load(), 0);
    }
}

// A host may prepare again with the same rate and block size, on its audio thread (one
// DAW deactivates and re-activates its plug-ins after every export): that allocates
// nothing, at every quality, and the instance then sounds as one prepared afresh. A new
// rate or block size allocates, as the first prepare does.
TEST (AudioThread, PreparingAgainUnchangedAllocatesNothing)
{
    using OversamplingQuality::Offline;
    using OversamplingQuality::RealTime;
    const auto input = TestSignals::chord (2, 9600, 48000.0, 0.8f);

    for (const auto quality : { RealTime::standard, RealTime::high })
    {
        SCOPED_TRACE (quality == RealTime::high ? "High" : "Standard");
        auto configured = [quality] (ChainHarness& harness)
        {
            harness.set (ParamIds::mix, 0.5f);
            harness.processor.setRealTimeQuality (quality);
            harness.processor.setOfflineQuality (Offline::highest);
        };

        ChainHarness again, fresh;
        configured (again);
        configured (fresh);
        again.prepare (48000.0, 512);
        again.render (input, 512);

        allocationCount = 0;
        {
            CountAllocations counting;
            again.processor.prepareToPlay (48000.0, 512);
        }
        EXPECT_EQ (allocationCount.load(), 0);

        fresh.prepare (48000.0, 512);
        EXPECT_EQ (TestSignals::maxDifference (again.render (input, 512), fresh.render (input, 512)), 0.0f);

        for (const auto& [rate, blockSize] : { std::pair (44100.0, 512), std::pair (48000.0, 256) })
        {
            allocationCount = 0;
            {
                CountAllocations counting;
                again.processor.prepareToPlay (rate, blockSize);
            }
            EXPECT_GT (allocationCount.load(), 0) << rate << " Hz, " << blockSize;
        }
    }
}
