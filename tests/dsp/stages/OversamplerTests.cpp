#include "dsp/stages/Oversampler.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// The fast oversampler must give exactly JUCE's samples and latency at every factor:
// the oversampled signal (which the fuzz circuits see) and the downsampled result,
// for stereo and mono, over blocks of changing length, including a silent stretch
// where the filter states decay to the snap-to-zero threshold.
TEST (Oversampler, GivesExactlyJucesSamplesAndLatencyAtEveryFactor)
{
    constexpr int maxBlock = 300;

    // Factors 2, 4, 8 and 16: JUCE's oversampler with 1 to 4 stages.
    for (int numStages = 1; numStages <= 4; ++numStages)
    for (const int numChannels : { 2, 1 })
    {
        const auto factor = 1 << numStages;
        SCOPED_TRACE (testing::Message() << factor << "x, " << numChannels << " channels");
        juce::dsp::Oversampling<float> reference ((size_t) numChannels, (size_t) numStages,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing ((size_t) maxBlock);
        Oversampler fast;
        fast.prepare (factor, numChannels, maxBlock);
        ASSERT_EQ (fast.getFactor(), (int) reference.getOversamplingFactor());
        EXPECT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

        juce::Random random (3);
        auto mismatches = 0;
        auto compared = 0;

        for (int blockIndex = 0, length = 1; blockIndex < 200; ++blockIndex, length = length * 7 % maxBlock + 1)
        {
            std::vector<std::vector<float>> referenceBlock ((size_t) numChannels), fastBlock ((size_t) numChannels);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                for (int i = 0; i < length; ++i)
                {
                    // Noise and a loud square, then silence from block 120 on.
                    const auto value = blockIndex >= 120 ? 0.0f
                                                         : 0.5f * (random.nextFloat() - 0.5f) + ((i / 37) % 2 == 0 ? 0.7f : -0.7f);
                    referenceBlock[(size_t) ch].push_back (value);
                }

                fastBlock[(size_t) ch] = referenceBlock[(size_t) ch];
            }

            float* referencePointers[2] { referenceBlock[0].data(), numChannels > 1 ? referenceBlock[1].data() : nullptr };
            float* fastPointers[2] { fastBlock[0].data(), numChannels > 1 ? fastBlock[1].data() : nullptr };

            juce::dsp::AudioBlock<float> block (referencePointers, (size_t) numChannels, (size_t) length);
            auto up = reference.processSamplesUp (block);
            fast.processUp (fastPointers, numChannels, length);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                for (int j = 0; j < factor * length; ++j)
                {
                    // Shape the oversampled signal a little, as the circuits would, on both sides.
                    auto& r = up.getChannelPointer ((size_t) ch)[j];
                    auto& f = fast.getOversampledChannel (ch)[j];
                    mismatches += r != f ? 1 : 0;
                    r = std::tanh (2.0f * r);
                    f = std::tanh (2.0f * f);
                }
            }

            reference.processSamplesDown (block);
            fast.processDown (fastPointers, numChannels, length);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < length; ++i, ++compared)
                    mismatches += referenceBlock[(size_t) ch][(size_t) i] != fastBlock[(size_t) ch][(size_t) i] ? 1 : 0;
        }

        EXPECT_GT (compared, 20000);
        EXPECT_EQ (mismatches, 0);
    }
}
