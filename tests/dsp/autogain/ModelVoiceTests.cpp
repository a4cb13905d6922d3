#include "dsp/autogain/AutoGain.h"
#include "dsp/autogain/ModelVoice.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The voices' branches, weighting filters and energy sums in SIMD lanes do the
// per-sample arithmetic: for every SIMD level, 1 to 20 voices with their own circuit
// outputs, taken in blocks of uneven length with controller steps ending inside them
// (twice at the same sample too), hand out the same step sums and end with the same
// sums and filter states as voices fed one sample at a time that take their sums at
// the same samples. The single-precision branch filters agree bit for bit; the
// double-precision weighting filters fuse their products and sums in lanes, so they
// and the sums agree to 1e-12 (of the band energies, for the cross term, which
// cancels); a sample or a step out of place would be off by far more.
TEST (ModelVoice, BlockAccumulationMatchesOneSampleAtATime)
{
    const auto closeTo = [] (double value) { return 1.0e-12 * std::max (std::abs (value), 1.0e-3); };
    constexpr double rate = 24000.0;
    constexpr int numSamples = 3000;
    constexpr int maxVoices = 20;
    std::mt19937 random (7);
    std::normal_distribution<float> normal (0.0f, 0.3f);

    std::vector<std::vector<float>> outputs (maxVoices, std::vector<float> (numSamples));

    for (auto& line : outputs)
        for (auto& y : line)
            y = normal (random);

    for (const auto level : SimdLevels::available())
    {
        const SimdLevels::Use use (level);

        for (const int numVoices : { 1, 2, 3, 5, 6, 18, 20 })
        {
            std::vector<ModelVoice> block ((size_t) numVoices), scalar ((size_t) numVoices);
            std::vector<ModelVoice*> voices;

            for (int v = 0; v < numVoices; ++v)
            {
                const auto type = v % 3;
                block[(size_t) v].prepare (type, rate, driveGain (type, AutoGain::knots[v % 6]));
                scalar[(size_t) v] = block[(size_t) v];
                voices.push_back (&block[(size_t) v]);
            }

            // Step ends, as sample positions in the whole signal, and the sums handed out there.
            std::vector<int> stepEndsAt;
            std::vector<BandEnergies> blockSteps;

            for (int start = 0, length = 1; start < numSamples; start += length, length = length % 90 + 7)
            {
                const auto n = std::min (length, numSamples - start);
                std::vector<const float*> lines;

                for (int v = 0; v < numVoices; ++v)
                    lines.push_back (outputs[(size_t) v].data() + start);

                const std::vector<int> ends = n >= 3 ? std::vector<int> { 0, n / 3, n / 3, n } : std::vector<int> {};
                std::vector<BandEnergies> sums (ends.size() * (size_t) numVoices);
                const StepEnds steps { ends.data(), (int) ends.size(), sums.data() };
                ModelVoice::accumulateBlock (voices.data(), lines.data(), numVoices, n, 2.0, steps);

                for (const auto end : ends)
                    stepEndsAt.push_back (start + end);

                blockSteps.insert (blockSteps.end(), sums.begin(), sums.end());
            }

            std::vector<BandEnergies> scalarSteps (blockSteps.size());

            for (int v = 0; v < numVoices; ++v)
            {
                size_t k = 0;

                for (int i = 0; i <= numSamples; ++i)
                {
                    for (; k < stepEndsAt.size() && stepEndsAt[k] == i; ++k)
                        scalar[(size_t) v].takeSums (scalarSteps[k * (size_t) numVoices + (size_t) v]);

                    if (i < numSamples)
                        scalar[(size_t) v].accumulate (outputs[(size_t) v][(size_t) i], 2.0);
                }
            }

            ASSERT_GT (blockSteps.size(), 100u);

            for (size_t k = 0; k < blockSteps.size(); ++k)
            {
                SCOPED_TRACE (testing::Message() << SimdKernels::active().name << ", " << numVoices << " voices, record " << k);
                ASSERT_NEAR (blockSteps[k].low, scalarSteps[k].low, closeTo (scalarSteps[k].low));
                ASSERT_NEAR (blockSteps[k].high, scalarSteps[k].high, closeTo (scalarSteps[k].high));
                ASSERT_NEAR (blockSteps[k].cross, scalarSteps[k].cross, closeTo (scalarSteps[k].low + scalarSteps[k].high));
            }

            for (int v = 0; v < numVoices; ++v)
            {
                SCOPED_TRACE (testing::Message() << SimdKernels::active().name << ", " << numVoices << " voices, voice " << v);
                const auto& b = block[(size_t) v];
                const auto& s = scalar[(size_t) v];
                EXPECT_GT (scalarSteps[scalarSteps.size() - (size_t) (numVoices - v)].low, 0.0);
                EXPECT_NEAR (b.sums.low, s.sums.low, closeTo (s.sums.low));
                EXPECT_NEAR (b.sums.high, s.sums.high, closeTo (s.sums.high));
                EXPECT_NEAR (b.sums.cross, s.sums.cross, closeTo (s.sums.low + s.sums.high));
                EXPECT_EQ (b.lowState, s.lowState);
                EXPECT_EQ (b.highState, s.highState);
                EXPECT_NEAR (b.lowWeighting.shelfS1, s.lowWeighting.shelfS1, 1.0e-12);
                EXPECT_NEAR (b.highWeighting.highPassS2, s.highWeighting.highPassS2, 1.0e-12);
            }
        }
    }
}
