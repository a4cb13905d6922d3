#include <dsp/autogain/KWeighting.h>

#include <support/LoudnessMeter.h>

#include <gtest/gtest.h>

#include <cmath>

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
