/*
 * Converts linear peaks into decibel levels and draws them as bars, with a clip light above and a
 * number and caption below. update is the step that moves time forward: it drains the peaks, lets
 * the bars fall, ages the held values and latches the clip flag. paint only reads that state, so
 * extra repaints do not speed up the fall or shorten the hold. mouseDown clears the clip flag and
 * leaves levels and holds alone.
 */
#include "LevelMeter.h"

#include "../GuiConstants.h"

#include <cmath>

namespace
{
    constexpr float silenceDb = -100.0f;
    // Time is counted in calls of update, not read from a clock, so the fall rate and the hold
    // time are right only if update runs about 30 times a second.
    constexpr float updateSeconds = 1.0f / 30.0f;
    constexpr float fallDbPerSecond = 24.0f;
    constexpr float fallPerUpdate = fallDbPerSecond * updateSeconds; // 0.80000007
    constexpr float holdTime = 1.5f;

    constexpr float scaleBottomDb = -60.0f;
    constexpr float scaleRangeDb = 66.0f;
    constexpr float warmFromDb = -12.0f;
    constexpr float clipFromDb = -3.0f;
    constexpr float hotNumberAboveDb = -0.05f;
    constexpr float infNumberAtOrBelowDb = -99.0f;
    constexpr float integerNumberAtOrBelowDb = -10.0f;

    constexpr float captionHeight = 16.0f;
    constexpr float numberHeight = 16.0f;
    constexpr float clipStripHeight = 7.0f;
    constexpr float clipLightWidth = 14.0f;
    constexpr float clipLightHeight = 5.0f;
    constexpr float clipLightCorner = 2.5f;
    constexpr float barGap = 3.0f;
    constexpr float barWidth = 5.0f;
    constexpr float barSpacing = 2.0f;
    constexpr float tickWidth = 3.0f;
    constexpr juce::uint8 tickAlpha = 0x80;
}

LevelMeter::LevelMeter (const juce::String& meterName)
    : name (meterName)
{
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::update (std::atomic<float>* peaks, int channelCount)
{
    numChannels = juce::jlimit (1, 2, channelCount);

    // Both channels are processed even when one is shown, so peaks must point to at least two
    // atomics.
    for (int channel = 0; channel < 2; ++channel)
    {
        // Reading and clearing in one atomic step means a peak raised by the other thread in
        // between is not lost.
        const float peak = peaks[channel].exchange (0.0f);
        // The test for zero keeps log10 away from 0, where it gives minus infinity. A peak of 0.5
        // gives about -6.0 dB, and very small peaks stop at -100 dB.
        const float db = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), silenceDb) : silenceDb;

        if (peak >= 1.0f)
            clipped = true;

        // A louder peak is taken at once, while a quieter one lets the bar sink by 0.8 dB per
        // call: from -6.0 dB, silence gives -6.8 dB next. As db is at least -100, the level cannot
        // sink below that.
        levelDb[channel] = juce::jmax (levelDb[channel] - fallPerUpdate, db);
        holdSeconds[channel] += updateSeconds;

        // An equal peak also restarts the hold, so a steady tone keeps its marker. When the time
        // runs out, the hold drops to the peak of this call, which may be lower than the still
        // falling bar.
        if (db >= holdDb[channel] || holdSeconds[channel] > holdTime)
        {
            holdDb[channel] = db;
            holdSeconds[channel] = 0.0f;
        }
    }

    repaint();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    clipped = false;
    repaint();
}

juce::String LevelMeter::holdText (float holdLevelDb)
{
    if (holdLevelDb <= infNumberAtOrBelowDb)
        return "-inf";
    // Levels from -10 dB down lose their decimal: -10.4 reads "-10", while -9.4 reads "-9.4".
    if (holdLevelDb <= integerNumberAtOrBelowDb)
        return juce::String (juce::roundToInt (holdLevelDb));
    return juce::String (holdLevelDb, 1);
}

float LevelMeter::proportionOf (float levelDecibels)
{
    // For example, -12 dB gives 48 / 66, about 0.73 of the height. Levels outside the scale are
    // pinned to its ends, so callers get no position beyond the bar.
    return juce::jlimit (0.0f, 1.0f, (levelDecibels - scaleBottomDb) / scaleRangeDb);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Heights are handed out from the bottom up, each limited to what is left, so a low component
    // never yields a negative height. At a height of 20 the caption takes 16, the number 4 and the
    // bars nothing.
    const float c1 = juce::jmin (h, captionHeight);
    g.setColour (Palette::caption);
    g.setFont (uiFont (14.0f));
    g.drawText (name, juce::Rectangle<float> (0.0f, h - c1, w, c1), juce::Justification::centred, true);

    const float r1 = h - c1;
    const float c2 = juce::jmin (r1, numberHeight);
    // With one channel the second hold is left out, because update keeps advancing it and it could
    // otherwise set the number.
    const float shownHold = numChannels == 1 ? holdDb[0] : juce::jmax (holdDb[0], holdDb[1]);
    g.setColour (shownHold > hotNumberAboveDb ? Palette::clip : Palette::ink);
    g.setFont (uiFont (13.0f));
    g.drawText (holdText (shownHold), juce::Rectangle<float> (0.0f, r1 - c2, w, c2), juce::Justification::centred, true);

    const float r2 = r1 - c2;
    const float c3 = juce::jmin (r2, clipStripHeight);
    g.setColour (clipped ? Palette::clip : Palette::track);
    g.fillRoundedRectangle ((w - clipLightWidth) / 2.0f, (c3 - clipLightHeight) / 2.0f,
                            clipLightWidth, clipLightHeight, clipLightCorner);

    const float gap = juce::jmin (r2 - c3, barGap);
    const float barTop = c3 + gap;
    const float barHeight = r2 - c3 - gap;
    const float barBottom = barTop + barHeight;
    // y grows downwards, so a higher level gives a smaller y. The comparisons below rely on this.
    const auto yOf = [&] (float db) { return barBottom - proportionOf (db) * barHeight; };

    const auto channels = (float) numChannels;
    const float totalWidth = barWidth * channels + barSpacing * (channels - 1.0f);
    const float x0 = w / 2.0f - totalWidth / 2.0f;

    const auto fillSpan = [&g] (float x, float top, float bottom)
    {
        g.fillRect (juce::Rectangle<float> (x, top, barWidth, juce::jmax (0.0f, bottom - top)));
    };

    const float y12 = yOf (warmFromDb);
    const float y3 = yOf (clipFromDb);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float x = x0 + (float) channel * (barWidth + barSpacing);

        g.setColour (Palette::track);
        g.fillRect (juce::Rectangle<float> (x, barTop, barWidth, barHeight));

        const float y = yOf (levelDb[channel]);

        if (y < barBottom)
        {
            g.setColour (Palette::caption);
            // The fill is stacked in up to three bands, each ending at the level or at its own
            // upper limit. At -6 dB the first band reaches -12 dB, the warm one goes on to -6 dB,
            // and the clip band is skipped because y3 lies above y.
            fillSpan (x, juce::jmax (y12, y), barBottom);

            if (y12 > y)
            {
                g.setColour (Palette::warm);
                fillSpan (x, juce::jmax (y3, y), y12);
            }

            if (y3 > y)
            {
                g.setColour (Palette::clip);
                fillSpan (x, y, y3);
            }
        }

        // A hold at or below the scale's bottom would be pinned to the foot of the bar and look
        // like a real reading, so it gets no marker.
        if (holdDb[channel] > scaleBottomDb)
        {
            g.setColour (holdDb[channel] > hotNumberAboveDb ? Palette::clip : Palette::ink);
            g.fillRect (juce::Rectangle<float> (x, yOf (holdDb[channel]) - 1.0f, barWidth, 2.0f));
        }
    }

    g.setColour (Palette::caption.withAlpha (tickAlpha));
    // Mirrors the left ticks, which start 4 before the bars and are 3 wide: both sides keep a gap
    // of 1.
    const float rightTickX = w / 2.0f + totalWidth / 2.0f + 1.0f;

    for (const float tickDb : { 0.0f, -12.0f, -24.0f, -48.0f })
    {
        const float tickHeight = tickDb == 0.0f ? 1.5f : 1.0f;
        const float y = yOf (tickDb);
        g.fillRect (juce::Rectangle<float> (x0 - 4.0f, y, tickWidth, tickHeight));
        g.fillRect (juce::Rectangle<float> (rightTickX, y, tickWidth, tickHeight));
    }
}
