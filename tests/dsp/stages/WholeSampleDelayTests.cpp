#include "dsp/stages/WholeSampleDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // The delay against JUCE's all-pass fractional delay line set to the same whole
    // number of samples, over blocks of uneven lengths, some shorter than the delay:
    // the two give the same samples (the delay line differs at most in the sign of a
    // zero, which == ignores).
    TEST (WholeSampleDelay, MatchesTheAllPassDelayLineAtWholeSampleDelays)
    {
        const int blockLengths[] { 1, 7, 64, 3, 512, 2, 33, 0, 100 };

        for (const int delay : { 0, 1, 5, 17, 64 })
        {
            SCOPED_TRACE (delay);
            constexpr int numChannels = 2;
            WholeSampleDelay ours;
            ours.prepare (numChannels, delay);

            juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> reference { 1024 };
            reference.prepare ({ 48000.0, 512, (juce::uint32) numChannels });
            reference.setDelay ((float) delay);
            reference.reset();

            juce::Random random (delay + 1);
            int position = 0;

            for (const int length : blockLengths)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    std::vector<float> in ((size_t) length), out ((size_t) length);

                    for (auto& x : in)
                        x = random.nextFloat() * 2.0f - 1.0f;

                    ours.process (ch, in.data(), out.data(), length);

                    for (int i = 0; i < length; ++i)
                    {
                        reference.pushSample (ch, in[(size_t) i]);
                        ASSERT_EQ (out[(size_t) i], reference.popSample (ch)) << "channel " << ch << ", sample " << position + i;
                    }
                }

                position += length;
            }
        }
    }

    // Prepared for delays up to 6, the delay moved between blocks and a second delay
    // read beside it: each output sample is the input that many samples before (zeros
    // before the start), whether the history or the block holds it.
    TEST (WholeSampleDelay, AnyDelayUpToTheMaximumReadsTheInputThatLongAgo)
    {
        constexpr int maxDelay = 6;
        const int blockLengths[] { 1, 7, 64, 3, 2, 33, 0, 5, 100 };
        WholeSampleDelay delay;
        delay.prepare (1, maxDelay);
        EXPECT_EQ (delay.getDelay(), maxDelay);

        juce::Random random (7);
        std::vector<float> stream;
        int position = 0, step = 0;

        auto expected = [&stream] (int index) { return index < 0 ? 0.0f : stream[(size_t) index]; };

        for (const int length : blockLengths)
        {
            const auto mainDelay = step % (maxDelay + 1);
            const auto otherDelay = (step * 3 + 2) % (maxDelay + 1);
            ++step;
            delay.setDelay (mainDelay);

            std::vector<float> in ((size_t) length), out ((size_t) length), other ((size_t) length);
            for (auto& x : in)
                x = random.nextFloat() * 2.0f - 1.0f;

            stream.insert (stream.end(), in.begin(), in.end());
            delay.read (0, in.data(), other.data(), length, otherDelay);
            delay.process (0, in.data(), out.data(), length);

            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (out[(size_t) i], expected (position + i - mainDelay)) << "delay " << mainDelay << ", sample " << position + i;
                ASSERT_EQ (other[(size_t) i], expected (position + i - otherDelay)) << "delay " << otherDelay << ", sample " << position + i;
            }

            position += length;
        }

        delay.setDelay (maxDelay + 3);
        EXPECT_EQ (delay.getDelay(), maxDelay);
    }

    TEST (WholeSampleDelay, ResetClearsTheHistory)
    {
        WholeSampleDelay delay;
        delay.prepare (1, 4);
        const float ones[4] { 1.0f, 1.0f, 1.0f, 1.0f };
        float out[4] {};
        delay.process (0, ones, out, 4);
        delay.reset();

        const float zeros[4] {};
        delay.process (0, zeros, out, 4);

        for (const auto y : out)
            EXPECT_EQ (y, 0.0f);
    }
}
