/*
 * Checks the tone control against a model worked out independently in double precision: a low-pass
 * branch at 650 Hz and a high-pass branch at 1300 Hz, each with its own gain. One test compares
 * the gains, one drives sines through the control and compares the measured amplitude with the
 * model, and one feeds two channels differently to show that neither disturbs the other.
 */
#include "dsp/stages/ToneControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    using Complex = std::complex<double>;

    // Response of the one-pole low-pass y = x + (y' - x) k at frequency hz.
    Complex onePoleLowPass (double cornerHz, double hz, double rate)
    {
        // The feedback factor for the corner: 650 Hz at 48000 gives exp(-0.0851), about 0.918.
        const auto k = std::exp (-2.0 * M_PI * cornerHz / rate);
        // A delay of one sample at hz, so the quotient below is the recursion solved for y / x; at
        // 0 Hz it is exactly 1.
        const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
        return (1.0 - k) / (1.0 - k * z1);
    }

    struct BranchGains
    {
        double low, high;
    };

    BranchGains expectedGains (double tone)
    {
        // At tone 0.5 the power gives 0.4005 and the angle 0.629, hence gains of 0.606 and 1.765.
        const auto angle = M_PI / 2.0 * std::pow (tone, 1.32);
        return { 0.75 * std::cos (angle), 3.0 * std::sin (angle) };
    }

    // Steady-state amplitude of the control's output for a unit sine at hz, found by
    // correlating a whole number of periods with sine and cosine.
    double measuredGain (ToneControl& tone, double hz, double rate)
    {
        // The first half second is run but not summed, so that the filters' start-up transient
        // stays out of the result.
        const auto settle = (int) rate / 2;
        const auto periods = 50;
        // Rounded to whole samples: 650 Hz at 44100 needs 3392.3 and gets 3392, so the window
        // misses whole periods by half a sample at most.
        const auto length = (int) std::lround (periods * rate / hz);
        Complex sum;

        for (int i = 0; i < settle + length; ++i)
        {
            const auto phase = 2.0 * M_PI * hz * i / rate;
            const auto y = tone.processSample (1, (float) std::sin (phase));

            if (i >= settle)
                sum += (double) y * Complex (std::sin (phase), std::cos (phase));
        }

        // Correlating a sine of amplitude A sums to A / 2 per sample in magnitude, whatever its
        // phase, hence the factor 2.
        return 2.0 * std::abs (sum) / length;
    }
}

TEST (ToneControl, BranchGainsFollowTheQuarterCircle)
{
    ToneControl tone;

    for (const auto setting : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        tone.setTone (setting);
        const auto expected = expectedGains (setting);
        EXPECT_NEAR (tone.getLowGain(), expected.low, 1e-6) << "tone " << setting;
        EXPECT_NEAR (tone.getHighGain(), expected.high, 1e-6) << "tone " << setting;
    }

    // Fixed numbers, so that a mistake shared by the control and expectedGains would still show.
    tone.setTone (0.5f);
    EXPECT_NEAR (tone.getLowGain(), 0.606, 0.001);
    EXPECT_NEAR (tone.getHighGain(), 1.765, 0.001);

    // The extremes: the low branch alone at 0.75, the high branch alone at 3.
    tone.setTone (0.0f);
    EXPECT_EQ (tone.getLowGain(), 0.75f);
    EXPECT_EQ (tone.getHighGain(), 0.0f);
    tone.setTone (1.0f);
    // A tolerance here, because the cosine of a rounded quarter turn need not come out as exactly
    // 0.
    EXPECT_NEAR (tone.getLowGain(), 0.0f, 1e-7f);
    EXPECT_EQ (tone.getHighGain(), 3.0f);
}

TEST (ToneControl, ResponseMatchesTheTwoBranchesAtEachSetting)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto setting : { 0.0f, 0.5f, 1.0f })
        {
            for (const auto hz : { 60.0, 650.0, 1300.0, 5000.0 })
            {
                // A new control for each frequency, so no filter state carries over from the
                // previous measurement.
                ToneControl tone;
                tone.prepare (rate);
                tone.setTone (setting);

                const auto gains = expectedGains (setting);
                // The branches are added as complex numbers before taking the magnitude, since
                // their phases differ and their amplitudes alone would not add up.
                const auto expected = std::abs (gains.low * onePoleLowPass (650.0, hz, rate)
                                                + gains.high * (1.0 - onePoleLowPass (1300.0, hz, rate)));

                SCOPED_TRACE (testing::Message() << "rate " << rate << ", tone " << setting << ", " << hz << " Hz");
                EXPECT_NEAR (measuredGain (tone, hz, rate), expected, 1e-3 * expected + 1e-5);
            }
        }
    }
}

TEST (ToneControl, ChannelsKeepSeparateState)
{
    ToneControl tone;
    tone.prepare (48000.0);
    tone.setTone (0.0f);

    // A tenth of a second of a constant 1 settles channel 0 at the low gain, 0.75.
    for (int i = 0; i < 4800; ++i)
        tone.processSample (0, 1.0f);

    // Channel 1 has seen nothing yet: its low branch starts from 0.
    const auto k = std::exp (-2.0 * M_PI * 650.0 / 48000.0);
    // The first step of a low-pass at rest: 0.75 * (1 - 0.918), about 0.061. State shared with
    // channel 0 would give about 0.75 instead.
    EXPECT_NEAR (tone.processSample (1, 1.0f), 0.75 * (1.0 - k), 1e-6);
    EXPECT_NEAR (tone.processSample (0, 1.0f), 0.75f, 1e-5f);
}
