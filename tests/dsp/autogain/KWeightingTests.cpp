#include <dsp/autogain/KWeighting.h>

#include <dsp/simd/SimdKernels.h>
#include <support/LoudnessMeter.h>
#include <support/SimdLevels.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TEST (KWeighting, CoefficientsAt44100MatchTheLoudnessStandard)
{
    KWeighting k;
    k.prepare (44100.0);

    EXPECT_NEAR (k.shelfB0, 1.53084123, 1e-8);
    EXPECT_NEAR (k.shelfB1, -2.65098, 1e-5);
    EXPECT_NEAR (k.shelfB2, 1.16907908, 1e-8);
    EXPECT_NEAR (k.shelfA1, -1.66365511, 1e-8);
    EXPECT_NEAR (k.shelfA2, 0.712595428, 1e-8);
    EXPECT_EQ (k.highPassB0, 1.0);
    EXPECT_EQ (k.highPassB1, -2.0);
    EXPECT_EQ (k.highPassB2, 1.0);
    EXPECT_NEAR (k.highPassA1, -1.98916967, 1e-8);
    EXPECT_NEAR (k.highPassA2, 0.989199036, 1e-8);
}

// The energy of a sine after the filter, against an independent loudness meter fed
// the same sine, at the base rates and at the model's decimated rates.
TEST (KWeighting, SineEnergyMatchesAnIndependentMeter)
{
    for (const double rate : { 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        for (const double frequency : { 30.0, 100.0, 1000.0, 3000.0, 9000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz rate, " << frequency << " Hz sine");

            KWeighting k;
            k.prepare (rate);
            LoudnessMeter meter (1, rate);

            const int total = (int) (2.0 * rate);
            const int settle = (int) rate;
            juce::AudioBuffer<float> sine (1, total);
            double energy = 0.0;

            for (int i = 0; i < total; ++i)
            {
                const auto x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
                sine.setSample (0, i, x);
                const double y = k.process (x);

                if (i >= settle)
                    energy += y * y;
            }

            meter.add (sine);
            const double ours = -0.691 + 10.0 * std::log10 (energy / (total - settle));
            EXPECT_NEAR (ours, meter.window (1000), 0.02);
        }
    }
}

// The block form runs the filters side by side in SIMD lanes with fused products and
// sums: for every SIMD level, 1 to 5 filters with their own inputs, over blocks of
// uneven length, give what process() gives sample by sample to 1e-12 of the signal's
// scale, and end in the same states; a lane or a sample out of place would be off by
// the signal itself.
TEST (KWeighting, BlockMatchesOneSampleAtATime)
{
    constexpr int numSamples = 4000;
    std::mt19937 random (11);
    std::normal_distribution<float> normal (0.0f, 0.3f);

    for (const auto level : SimdLevels::available())
    {
        const SimdLevels::Use use (level);

        for (int numFilters = 1; numFilters <= 5; ++numFilters)
        {
            std::vector<KWeighting> block ((size_t) numFilters), scalar ((size_t) numFilters);
            std::vector<std::vector<float>> inputs ((size_t) numFilters, std::vector<float> (numSamples));
            std::vector<std::vector<double>> outputs ((size_t) numFilters, std::vector<double> (numSamples));

            for (int f = 0; f < numFilters; ++f)
            {
                block[(size_t) f].prepare (f % 2 == 0 ? 48000.0 : 24000.0);
                scalar[(size_t) f] = block[(size_t) f];

                for (auto& x : inputs[(size_t) f])
                    x = normal (random) * (float) (f + 1);
            }

            for (int start = 0, length = 1; start < numSamples; start += length, length = length % 300 + 13)
            {
                const auto n = std::min (length, numSamples - start);
                std::vector<KWeighting*> filters;
                std::vector<const float*> in;
                std::vector<double*> out;

                for (int f = 0; f < numFilters; ++f)
                {
                    filters.push_back (&block[(size_t) f]);
                    in.push_back (inputs[(size_t) f].data() + start);
                    out.push_back (outputs[(size_t) f].data() + start);
                }

                KWeighting::processBlock (filters.data(), in.data(), out.data(), numFilters, n);
            }

            for (int f = 0; f < numFilters; ++f)
            {
                auto worst = 0.0;

                for (int i = 0; i < numSamples; ++i)
                {
                    const auto expected = scalar[(size_t) f].process ((double) inputs[(size_t) f][(size_t) i]);
                    worst = std::max (worst, std::abs (outputs[(size_t) f][(size_t) i] - expected));
                }

                SCOPED_TRACE (testing::Message() << SimdKernels::active().name << ", " << numFilters << " filters, filter " << f);
                EXPECT_LT (worst, 1e-12 * (f + 1));
                EXPECT_NEAR (block[(size_t) f].shelfS1, scalar[(size_t) f].shelfS1, 1e-12 * (f + 1));
                EXPECT_NEAR (block[(size_t) f].highPassS2, scalar[(size_t) f].highPassS2, 1e-12 * (f + 1));
            }
        }
    }
}
