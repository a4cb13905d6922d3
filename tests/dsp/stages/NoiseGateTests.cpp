#include "dsp/stages/NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int attackSamples = 48;     // 1 ms
    constexpr int holdSamples = 2880;     // 60 ms

    std::vector<float> runGate (NoiseGate& gate, const std::vector<float>& levels)
    {
        std::vector<float> gains;
        gains.reserve (levels.size());

        for (const auto level : levels)
            gains.push_back (gate.processSample (level));

        return gains;
    }

    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
}

TEST (NoiseGate, OffPassesEverythingAndOpensWithinOneMillisecond)
{
    NoiseGate gate;
    gate.reset (rate, -96.0f, 120.0f, -60.0f);

    for (const auto gain : runGate (gate, std::vector<float> (1000, 0.0f)))
        ASSERT_EQ (gain, 1.0f);

    // Closed by the "0 dB" setting, then switched off: back to 1 within 1 ms.
    gate.setParameters (0.0f, 120.0f, -60.0f);
    const auto closed = runGate (gate, std::vector<float> (48000, 0.0f));
    EXPECT_EQ (closed.back(), 0.0f);

    gate.setParameters (-96.0f, 120.0f, -60.0f);
    const auto reopened = runGate (gate, std::vector<float> (100, 0.0f));
    EXPECT_NEAR (reopened[0], 1.0f / attackSamples, 1e-6f);
    EXPECT_LT (reopened[attackSamples - 2], 1.0f);
    EXPECT_EQ (reopened[attackSamples], 1.0f);
}

TEST (NoiseGate, BurstOpensHoldsThenReleasesBySixtyDecibels)
{
    // A -30 dB tone burst with the gate at -40 dB, for several release times.
    for (const auto releaseMs : { 10.0f, 120.0f, 1000.0f })
    {
        SCOPED_TRACE (testing::Message() << "release " << releaseMs << " ms");
        NoiseGate gate;
        gate.reset (rate, -40.0f, releaseMs, -60.0f);

        const auto burstStart = 1000;
        const auto burstLength = 4800;
        const auto releaseSamples = (int) (releaseMs / 1000.0 * rate);
        std::vector<float> levels ((size_t) (burstStart + burstLength + holdSamples + 2 * releaseSamples + 2000), 0.0f);

        for (int i = 0; i < burstLength; ++i)
            levels[(size_t) (burstStart + i)] = (float) std::abs (dbToGain (-30.0) * std::sin (2.0 * M_PI * 440.0 * i / rate));

        // Where the gate must open (first level at or above -40 dB) and the last
        // sample that keeps it open (at or above -46 dB, the close threshold).
        const auto openThreshold = (float) dbToGain (-40.0);
        const auto closeThreshold = openThreshold * 0.5011872f;
        int opening = -1, lastAbove = -1;

        for (int i = 0; i < (int) levels.size(); ++i)
        {
            if (opening < 0 && levels[(size_t) i] >= openThreshold)
                opening = i;
            if (levels[(size_t) i] >= closeThreshold)
                lastAbove = i;
        }

        const auto gains = runGate (gate, levels);

        for (int i = 0; i < opening; ++i)
            ASSERT_EQ (gains[(size_t) i], 0.0f) << "sample " << i;

        // 1 ms linear attack from the opening sample.
        EXPECT_NEAR (gains[(size_t) opening], 1.0f / attackSamples, 1e-6f);
        EXPECT_NEAR (gains[(size_t) (opening + 23)], 24.0f / attackSamples, 1e-5f);
        EXPECT_EQ (gains[(size_t) (opening + attackSamples)], 1.0f);

        // Open through the burst's zero crossings and the 60 ms hold.
        for (int i = opening + attackSamples; i < lastAbove + holdSamples; ++i)
            ASSERT_EQ (gains[(size_t) i], 1.0f) << "sample " << i;

        // Then down by 60 dB over the release time, and floored to exactly 0.
        const auto releaseStart = lastAbove + holdSamples;
        const auto perSample = std::pow (10.0, -60.0 / (releaseMs / 1000.0 * 20.0 * rate));
        EXPECT_NEAR (gains[(size_t) releaseStart], perSample, 1e-6);
        EXPECT_NEAR (gains[(size_t) (releaseStart + releaseSamples - 1)], 1e-3, 1e-5);
        EXPECT_EQ (gains.back(), 0.0f);
    }
}

TEST (NoiseGate, HysteresisKeepsEachStateBetweenTheThresholds)
{
    // -43 dB lies between the close (-46 dB) and open (-40 dB) thresholds.
    const auto between = (float) dbToGain (-43.0);

    NoiseGate closed;
    closed.reset (rate, -40.0f, 120.0f, -60.0f);

    for (const auto gain : runGate (closed, std::vector<float> (48000, between)))
        ASSERT_EQ (gain, 0.0f);

    NoiseGate open;
    open.reset (rate, -40.0f, 120.0f, -60.0f);
    runGate (open, std::vector<float> (100, (float) dbToGain (-30.0)));

    for (const auto gain : runGate (open, std::vector<float> (48000, between)))
        ASSERT_EQ (gain, 1.0f);
}

TEST (NoiseGate, ClosedGateRestsOnItsSmoothedFloor)
{
    // Closed with a -20 dB floor: 0.1 from the start.
    NoiseGate gate;
    gate.reset (rate, 0.0f, 120.0f, -20.0f);

    for (const auto gain : runGate (gate, std::vector<float> (4800, 0.5f)))
        ASSERT_NEAR (gain, 0.1f, 1e-7f);

    // A floor of -60 dB ("-inf") is silence.
    NoiseGate silent;
    silent.reset (rate, 0.0f, 120.0f, -60.0f);

    for (const auto gain : runGate (silent, std::vector<float> (4800, 0.5f)))
        ASSERT_EQ (gain, 0.0f);

    // Raising the floor glides there along a 20 ms one-pole.
    silent.setParameters (0.0f, 120.0f, -20.0f);
    const auto gains = runGate (silent, std::vector<float> (48000, 0.5f));
    const auto keep = std::exp (-1.0 / (0.02 * rate));

    for (const auto n : { 1, 100, 960, 4800 })
        EXPECT_NEAR (gains[(size_t) (n - 1)], 0.1 * (1.0 - std::pow (keep, n)), 1e-6) << "after " << n << " samples";

    // In single precision the last step of the glide rounds away a few millionths short of the target.
    EXPECT_NEAR (gains.back(), 0.1f, 1e-5f);
}
