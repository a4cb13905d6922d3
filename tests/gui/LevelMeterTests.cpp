/*
 * Feeds a level meter by hand and checks its ballistics, its texts, its scale and the pixels it
 * paints. Peaks travel through a pair of atomics: a test stores them as the audio thread would,
 * and update takes them, clears them and advances the bars, holds and clip light by one step. Time
 * is counted in update calls, 30 to the second, so no test waits or depends on a clock. The
 * drawing test reads colours back through the same proportionOf that the scale test pins down.
 */
#include "gui/components/LevelMeter.h"
#include "support/MouseEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
class LevelMeterTest : public ::testing::Test
{
protected:
    // One meter step: stores both peaks and lets update consume them. With one channel the right
    // peak is still stored, and update still clears it.
    void feed (float left, float right, int channels = 2)
    {
        peaks[0] = left;
        peaks[1] = right;
        meter.update (peaks, channels);
    }

    void feedSilence (int updates)
    {
        for (int i = 0; i < updates; ++i)
            feed (0.0f, 0.0f);
    }

    // Calls the handler directly, so the click arrives although this meter was never given a size.
    void click()
    {
        meter.mouseDown (makeClick (meter, { 10.0f, 10.0f }));
    }

    std::atomic<float> peaks[2] {};
    LevelMeter meter { "IN" };
};

TEST_F (LevelMeterTest, RisesAtOnceAndFallsTwentyFourDecibelsPerSecond)
{
    feed (1.0f, 0.5f);
    EXPECT_FLOAT_EQ (meter.getLevelDb (0), 0.0f);
    EXPECT_NEAR (meter.getLevelDb (1), -6.0206f, 1.0e-4);

    // 24 dB per second over 30 updates is 0.8 dB a step; the odd last digits are float rounding.
    feedSilence (1);
    EXPECT_FLOAT_EQ (meter.getLevelDb (0), -0.80000007f);

    feedSilence (29);
    EXPECT_FLOAT_EQ (meter.getLevelDb (0), -23.999994f); // 30 steps of 24 dB/s at 30 updates a second

    // Another 160 dB of fall would end far below the scale, so this shows that the level stops at
    // -100 dB.
    feedSilence (200);
    EXPECT_FLOAT_EQ (meter.getLevelDb (0), -100.0f);
}

TEST_F (LevelMeterTest, TakesThePeaksAndClearsThem)
{
    feed (0.25f, 0.125f);
    EXPECT_EQ (peaks[0].load(), 0.0f);
    EXPECT_EQ (peaks[1].load(), 0.0f);

    feed (0.0f, 0.0f, 1); // a mono bus still reads and clears the second channel
    peaks[1] = 0.9f;
    meter.update (peaks, 1);
    EXPECT_EQ (meter.getNumChannels(), 1);
    EXPECT_EQ (peaks[1].load(), 0.0f);

    // Channel counts are limited to 1 to 2: 7 becomes 2 and 0 becomes 1.
    meter.update (peaks, 7);
    EXPECT_EQ (meter.getNumChannels(), 2);
    meter.update (peaks, 0);
    EXPECT_EQ (meter.getNumChannels(), 1);
}

TEST_F (LevelMeterTest, HoldStaysFortyFiveUpdatesThenDropsToTheCurrentLevel)
{
    feed (0.5f, 0.0f);
    const float held = meter.getHoldDb (0);

    // 45 updates are 1.5 s. The quieter 0.1 (-20 dB) must not shorten or restart the hold.
    for (int update = 1; update <= 45; ++update)
    {
        feed (0.1f, 0.0f);
        ASSERT_FLOAT_EQ (meter.getHoldDb (0), held) << "update " << update;
    }

    feed (0.1f, 0.0f);
    EXPECT_NEAR (meter.getHoldDb (0), -20.0f, 1.0e-4);
}

TEST_F (LevelMeterTest, APeakAtTheHoldLevelRestartsTheHold)
{
    feed (0.5f, 0.0f);
    const float held = meter.getHoldDb (0);

    feedSilence (30);
    feed (0.5f, 0.0f); // equal to the hold: restarts the 1.5 s

    // Counted from the first peak, the hold would have ended during these 45 updates; it survives
    // because the equal peak restarted the count.
    feedSilence (45);
    EXPECT_FLOAT_EQ (meter.getHoldDb (0), held);
    feedSilence (1);
    // The hold drops to the peak of that update, not to the falling bar, which after 46 steps is
    // still near -6.0 - 46 * 0.8 = -42.8 dB.
    EXPECT_FLOAT_EQ (meter.getHoldDb (0), -100.0f);
}

TEST_F (LevelMeterTest, ClipLightLatchesAtFullScaleUntilClicked)
{
    // Just under full scale must not light it; 1.0 itself does, on either channel.
    feed (0.9999f, 0.0f);
    EXPECT_FALSE (meter.isClipped());

    feed (0.0f, 1.0f);
    EXPECT_TRUE (meter.isClipped());

    feedSilence (100);
    EXPECT_TRUE (meter.isClipped());

    feed (0.5f, 0.0f);
    const float level = meter.getLevelDb (0);
    const float hold = meter.getHoldDb (0);
    // Stored without an update, so it is still pending when the click arrives.
    peaks[0] = 0.3f;

    click();
    EXPECT_FALSE (meter.isClipped());
    EXPECT_EQ (meter.getLevelDb (0), level);
    EXPECT_EQ (meter.getHoldDb (0), hold);
    EXPECT_EQ (peaks[0].load(), 0.3f); // the audio thread's pending peak is untouched
}

TEST (LevelMeterText, HoldNumberFormats)
{
    struct Case
    {
        float db;
        const char* text;
    };

    // At -99 dB and below the text is "-inf", down from -10 whole numbers are shown, and above
    // that one decimal. The format is chosen before rounding, which is why -9.96 gives "-10.0" and
    // not "-10".
    for (const auto& c : { Case { -100.0f, "-inf" }, Case { -99.0f, "-inf" }, Case { -98.6f, "-99" },
                           Case { -24.2f, "-24" }, Case { -10.0f, "-10" }, Case { -9.96f, "-10.0" },
                           Case { -3.54f, "-3.5" }, Case { 0.0f, "0.0" }, Case { 1.23f, "1.2" } })
    {
        SCOPED_TRACE (c.db);
        EXPECT_EQ (LevelMeter::holdText (c.db), c.text);
    }
}

TEST (LevelMeterScale, ProportionsOfTheTicksAndZones)
{
    // The scale is linear from -60 to +6 dB: 0 dB lies at 60 / 66 = 0.909 and -12 dB at 48 / 66 =
    // 0.727. Values outside it stop at 0 or 1.
    EXPECT_FLOAT_EQ (LevelMeter::proportionOf (0.0f), 0.90909094f);
    EXPECT_FLOAT_EQ (LevelMeter::proportionOf (-3.0f), 0.86363637f);
    EXPECT_FLOAT_EQ (LevelMeter::proportionOf (-12.0f), 0.72727275f);
    EXPECT_FLOAT_EQ (LevelMeter::proportionOf (-48.0f), 0.18181819f);
    EXPECT_EQ (LevelMeter::proportionOf (-100.0f), 0.0f);
    EXPECT_EQ (LevelMeter::proportionOf (12.0f), 1.0f);
}

// The bars as drawn: the colour at a height tells which zone the level reached.
TEST (LevelMeterDrawing, BarColoursFollowTheZonesAndTheClipLight)
{
    LevelMeter meter ("OUT");
    meter.setBounds (0, 0, 34, 316);
    std::atomic<float> peaks[2] {};

    const auto colourAt = [&meter] (int x, float db)
    {
        // bar area: 7 (clip strip) + 3 (gap) down to 316 - 32 (number and caption)
        const float barTop = 10.0f, barBottom = 284.0f;
        // Proportions grow upwards and y downwards, so -30 dB is at 284 - 30 / 66 * 274 = 159.5.
        const float y = barBottom - LevelMeter::proportionOf (db) * (barBottom - barTop);
        return meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (x, juce::roundToInt (y));
    };

    peaks[0] = juce::Decibels::decibelsToGain (-1.0f); // red zone reached
    peaks[1] = juce::Decibels::decibelsToGain (-20.0f);
    meter.update (peaks, 2);

    const int left = 34 / 2 - 6 + 2;  // inside the first bar (x0 = W/2 - T/2 = 11)
    const int right = left + 7;

    EXPECT_EQ (colourAt (left, -30.0f), juce::Colour (0xFF4A2F29));
    EXPECT_EQ (colourAt (left, -6.0f), juce::Colour (0xFFD9775F));
    EXPECT_EQ (colourAt (left, -2.0f), juce::Colour (0xFFD92D20));
    // 3 dB is above the bar's -1 dB, so the unlit colour shows; the right bar at -20 dB gives the
    // same at -15.
    EXPECT_EQ (colourAt (left, 3.0f), juce::Colour (0xFFE5C3BC));
    EXPECT_EQ (colourAt (right, -30.0f), juce::Colour (0xFF4A2F29));
    EXPECT_EQ (colourAt (right, -15.0f), juce::Colour (0xFFE5C3BC));

    const auto clipLight = [&meter] { return meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (17, 3); };
    EXPECT_EQ (clipLight(), juce::Colour (0xFFE5C3BC));
    // Full scale latches the clip light, whose strip is the top 7 pixels; -1 dB had left it unlit.
    peaks[0] = 1.0f;
    meter.update (peaks, 2);
    EXPECT_EQ (clipLight(), juce::Colour (0xFFD92D20));
}
}
