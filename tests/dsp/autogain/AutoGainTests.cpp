#include <dsp/autogain/AutoGain.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
    // Feeds an AutoGain one stereo sample at a time with identical channels and the
    // same mono signal on all three model inputs.
    struct AutoGainDriver
    {
        struct Output
        {
            float gain = 0.0f;
            float mixCorrection = 0.0f;
        };

        explicit AutoGainDriver (double rate) : sampleRate (rate)
        {
            autoGain.reset (rate);
        }

        Output run (float drySample, float wetSample)
        {
            const float eqAmount = 1.0f, fuzz = 0.5f, lowGain = 0.6f, highGain = 1.7f, volume = 1.0f;
            const float dry[1] { drySample }, wet[1] { wetSample };
            const float* dryChannels[2] { dry, dry };
            const float* wetChannels[2] { wet, wet };

            AutoGain::Signals signals;
            signals.cleanInput = signals.eqInput = signals.fuzzInput = dry;
            signals.eqAmount = &eqAmount;
            signals.dry = dryChannels;
            signals.wet = wetChannels;
            signals.numChannels = 2;
            signals.numSamples = 1;

            AutoGain::Settings settings;
            settings.fuzz = &fuzz;
            settings.lowGain = &lowGain;
            settings.highGain = &highGain;
            settings.mix = &mix;
            settings.volume = &volume;
            settings.mode = 0;
            settings.enabled = enabled;

            Output output;
            autoGain.process (signals, settings, &output.gain, &output.mixCorrection);
            return output;
        }

        int samples (double seconds) const { return (int) (seconds * sampleRate); }

        double sampleRate;
        AutoGain autoGain;
        float mix = 1.0f;
        bool enabled = true;
    };

    float noise (juce::Random& random, float amplitude)
    {
        return amplitude * (random.nextFloat() * 2.0f - 1.0f);
    }
}

TEST (LoudnessModel, DecimationKeepsTheModelNear22To24kHz)
{
    const struct { double rate; int decimation; } cases[] = {
        { 32000.0, 1 }, { 43999.0, 1 }, { 44100.0, 2 }, { 48000.0, 2 },
        { 88200.0, 4 }, { 96000.0, 4 }, { 176400.0, 8 }, { 192000.0, 8 },
    };

    for (const auto& c : cases)
    {
        LoudnessModel model;
        model.prepare (c.rate);
        EXPECT_EQ (model.decimation, c.decimation) << c.rate;
    }
}

// Distinct energies per knot show which two voices a fuzz setting blends and how.
TEST (LoudnessModel, PredictionInterpolatesBetweenTheNeighbouringKnots)
{
    LoudnessModel model;
    model.prepare (48000.0);
    const double lowAt[6] = { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };

    for (int k = 0; k < 6; ++k)
        model.calibrationVoices[1][k].reference = { lowAt[k], 3.0 * lowAt[k], 0.5 * lowAt[k] };

    // Tone fully low (gL 0.75, gH 0): only the low energies count, times 0.5625.
    const struct { float fuzz; double expectedLow; } cases[] = {
        { 0.0f, 1.0 },
        { 0.1f, 2.0 },
        { 0.4f, 8.0 },   // on a knot: the upper voice of the segment below
        { 1.0f, 32.0 },
        { 0.3f, 4.0 + (0.3 - 0.22) / (0.4 - 0.22) * 4.0 },
        { 0.8f, 16.0 + (0.8 - 0.65) / 0.35 * 16.0 },
        { -0.5f, 1.0 },  // outside the range: clamped to the end knots
        { 1.5f, 32.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (model.predictEnergy (&ModelVoice::reference, 1, c.fuzz, 0.75f, 0.0f),
                     0.5625 * c.expectedLow, 1e-6) << c.fuzz;

    // Both branches and their cross term: gL^2 low + gH^2 high + 2 gL gH cross.
    const double gl = (double) 0.5f, gh = (double) 2.0f;
    EXPECT_NEAR (model.predictEnergy (&ModelVoice::reference, 1, 0.65f, 0.5f, 2.0f),
                 gl * gl * 16.0 + gh * gh * 48.0 + 2.0 * gl * gh * 8.0, 1e-9);

    // The other types' voices are untouched: nothing but the guard offset.
    EXPECT_NEAR (model.predictEnergy (&ModelVoice::reference, 0, 0.5f, 0.75f, 1.0f), 1e-20, 1e-25);
}

TEST (AutoGain, SilenceBeforeAnyPlayingStartsNothing)
{
    AutoGainDriver driver (48000.0);

    for (int i = 0; i < driver.samples (1.0); ++i)
        ASSERT_NEAR (driver.run (0.0f, 0.0f).gain, 0.25f, 0.002f);  // about -12 dB

    const auto& c = driver.autoGain.controller;
    EXPECT_FALSE (c.hasReference);
    EXPECT_EQ (c.gainDb, -12.0);

    // Every model voice hears silence and stays silent.
    driver.run (0.0f, 0.0f);
    for (int type = 0; type < 3; ++type)
        EXPECT_LT (driver.autoGain.model.predictEnergy (&ModelVoice::candidate, type, 0.7f, 0.6f, 1.7f), 1e-18);
}

// Silence after playing freezes the statistics and the gain once the 0.4 s hold has
// run out; playing again carries on without restarting them.
TEST (AutoGain, SilenceFreezesAndPlayingAgainDoesNotRestart)
{
    AutoGainDriver driver (48000.0);
    juce::Random random (7);
    const auto& c = driver.autoGain.controller;
    const auto play = [&] (double seconds)
    {
        for (int i = 0; i < driver.samples (seconds); ++i)
        {
            const float x = noise (random, 0.1f);
            driver.run (x, std::tanh (8.0f * x));
        }
    };

    play (5.0);
    ASSERT_TRUE (c.hasReference);
    ASSERT_LT (c.fastUntil, c.elapsed);
    const double playedGainDb = c.gainDb;

    for (int i = 0; i < driver.samples (0.45); ++i)
        driver.run (0.0f, 0.0f);

    const AutoGainController frozen = c;
    const BandEnergies frozenVoice = driver.autoGain.model.calibrationVoices[0][3].reference;
    float lastGain = 0.0f;

    for (int i = 0; i < driver.samples (3.0); ++i)
        lastGain = driver.run (0.0f, 0.0f).gain;

    EXPECT_EQ (c.gainDb, frozen.gainDb);
    EXPECT_EQ (c.refDry, frozen.refDry);
    EXPECT_EQ (c.refWet, frozen.refWet);
    EXPECT_EQ (c.refAge, frozen.refAge);
    EXPECT_EQ (c.candDry, frozen.candDry);
    EXPECT_EQ (c.candAge, frozen.candAge);
    EXPECT_EQ (driver.autoGain.model.calibrationVoices[0][3].reference.low, frozenVoice.low);
    EXPECT_EQ (driver.autoGain.model.calibrationVoices[0][3].reference.cross, frozenVoice.cross);
    EXPECT_FLOAT_EQ (lastGain, (float) frozen.targetGain);
    EXPECT_NEAR (c.gainDb, playedGainDb, 0.5);

    play (0.01);
    EXPECT_TRUE (c.hasReference);
    EXPECT_EQ (c.fastUntil, frozen.fastUntil);
    EXPECT_GT (c.refAge, 2.0);
    EXPECT_GT (c.candAge, frozen.candAge);

    play (2.0);
    EXPECT_EQ (c.fastUntil, frozen.fastUntil);
    EXPECT_NEAR (c.gainDb, playedGainDb, 0.5);
}

// The mix correction from the measured dry/wet correlation, "mix" 0.5 at 0 dB volume:
// uncorrelated dry and wet need sqrt (2) to keep the power of either end.
TEST (AutoGain, MixCorrectionFollowsTheDryWetCorrelation)
{
    const struct { const char* name; float wetOfDry; double expectedK; } cases[] = {
        { "uncorrelated", 0.0f, std::sqrt (2.0) - 1.0 },
        { "correlated", 1.0f, 0.0 },
        { "anti-correlated", -1.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutoGainDriver driver (48000.0);
        driver.mix = 0.5f;
        juce::Random dryNoise (1), wetNoise (2);
        float k = -1.0f;

        for (int i = 0; i < driver.samples (6.0); ++i)
        {
            const float x = noise (dryNoise, 0.1f);
            const float y = c.wetOfDry != 0.0f ? c.wetOfDry * x : noise (wetNoise, 0.1f);
            k = driver.run (x, y).mixCorrection;
        }

        EXPECT_NEAR (k, c.expectedK, 0.02);

        // The ends of the mix need no correction.
        driver.mix = 1.0f;
        EXPECT_EQ (driver.run (0.01f, 0.01f).mixCorrection, 0.0f);
        driver.mix = 0.0f;
        EXPECT_EQ (driver.run (0.01f, 0.01f).mixCorrection, 0.0f);
    }
}

// Switched off, G glides to 1 within a few tens of milliseconds while the analysis
// goes on; switched on again, it glides back to the settled gain.
TEST (AutoGain, SwitchedOffTheGainGlidesToOne)
{
    AutoGainDriver driver (48000.0);
    juce::Random random (3);
    const auto& c = driver.autoGain.controller;
    float gain = 0.0f;

    for (int i = 0; i < driver.samples (4.0); ++i)
    {
        const float x = noise (random, 0.05f);
        gain = driver.run (x, std::tanh (20.0f * x)).gain;
    }

    ASSERT_LT (gain, 0.5f);
    const double elapsedBefore = c.elapsed;
    driver.enabled = false;
    float previous = gain;

    for (int i = 0; i < driver.samples (0.05); ++i)
    {
        const float x = noise (random, 0.05f);
        gain = driver.run (x, std::tanh (20.0f * x)).gain;
        EXPECT_GE (gain, previous);  // a glide, no overshoot
        EXPECT_LE (gain, 1.0f);
        previous = gain;
    }

    EXPECT_NEAR (gain, 1.0f, 1e-6f);
    EXPECT_GT (c.elapsed, elapsedBefore);

    driver.enabled = true;

    for (int i = 0; i < driver.samples (0.05); ++i)
    {
        const float x = noise (random, 0.05f);
        gain = driver.run (x, std::tanh (20.0f * x)).gain;
    }

    EXPECT_NEAR (gain, (float) c.targetGain, 1e-4f);
}
