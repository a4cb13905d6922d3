/*
 * Scales the whole view with one transform, so the view keeps its natural coordinates at any
 * window size. A change of the view's size sets the window through fitToView(), and a change of
 * the window sets the transform through resized(). While the fitting flag is set, resized()
 * follows the height alone and stores no scale; the timer clears the flag.
 */
#include "PluginEditor.h"

#include "GuiConstants.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateIO.h"

#include <cmath>

namespace
{
    const juce::Identifier uiScaleProperty { "uiScale" };

    constexpr int screenMarginWidth = 20;
    constexpr int screenMarginHeight = 100;
    constexpr float widthTolerance = 0.004f;
    constexpr int heightChangeThreshold = 2;

    // The remembered scale, read as a number and limited to the editor's range; 1 when
    // it is not a finite number or is text JUCE's number reader cannot take safely.
    float storedScale (const juce::var& stored)
    {
        if (stored.isString() && StateIO::hasOverlongExponent (stored.toString()))
            return 1.0f;

        const auto value = (double) stored;
        return std::isfinite (value)
                   ? (float) juce::jlimit ((double) FuzzBoxEditor::minScale, (double) FuzzBoxEditor::maxScale, value)
                   : 1.0f;
    }
}

FuzzBoxEditor::FuzzBoxEditor (FuzzBoxProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      view (processorToUse)
{
    setOpaque (true);
    addAndMakeVisible (view);
    tooltipWindow.setLookAndFeel (&view.lookAndFeel);

    scale = storedScale (processor.getStateProperty (uiScaleProperty, 1.0));
    processor.setStateProperty (uiScaleProperty, (double) scale);

    setResizable (true, true);
    // Set before the limits, because applying them can resize the window, and that size must not
    // be stored as the user's scale.
    fitting = true;
    setResizeLimits (1, 1, 10000, 10000);

    view.onSizeChange = [this] { fitToView(); };
    fitToView();
}

FuzzBoxEditor::~FuzzBoxEditor()
{
    tooltipWindow.setLookAndFeel (nullptr);
}

void FuzzBoxEditor::fitToView()
{
    const int w = view.getWidth();
    const int h = view.getHeight();

    if (w <= 0 || h <= 0)
        return;

    // A copy, so a small screen shrinks the window without overwriting the remembered scale.
    float s = scale;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (juce::Desktop::getMousePosition()))
    {
        const auto user = display->userArea;
        const float maxFit = juce::jmin ((float) (user.getWidth() - screenMarginWidth) / (float) w,
                                         (float) (user.getHeight() - screenMarginHeight) / (float) h);
        // For a 548 by 576 view on a 1440 by 900 user area, the height allows 800 / 576 = 1.39, so
        // 2.0 drops to that. minScale wins on even smaller screens.
        s = juce::jmax (minScale, juce::jmin (juce::jmax (s, minScale), maxFit));
    }

    fitting = true;

    if (auto* limits = getConstrainer())
    {
        limits->setSizeLimits (juce::roundToInt (minScale * (float) w), juce::roundToInt (minScale * (float) h),
                                    juce::roundToInt (maxScale * (float) w), juce::roundToInt (maxScale * (float) h));
        limits->setFixedAspectRatio ((double) w / (double) h);
    }

    const int newHeight = juce::roundToInt (s * (float) h);
    lastHeight = newHeight;
    const int newWidth = juce::roundToInt ((double) newHeight * (double) w / (double) h);

    setBounds (getX(), getY(), newWidth, newHeight);
    // setBounds() skips resized() when the size is unchanged, but the view's natural size may
    // differ, so the transform is renewed here.
    resized();
    startTimer (settlingMs);
}

void FuzzBoxEditor::timerCallback()
{
    stopTimer();
    fitting = false;
    resized();
}

void FuzzBoxEditor::resized()
{
    const int vw = view.getWidth();
    const int vh = view.getHeight();

    if (vw <= 0 || getHeight() <= 0)
        return;

    float t = (float) getHeight() / (float) vh;

    if (! fitting)
    {
        const float sw = (float) getWidth() / (float) vw;
        // A window too narrow for its height follows the width, so the view is not cut off; the
        // tolerance absorbs pixel rounding.
        if (sw < t - widthTolerance)
            t = sw;

        // A one-pixel height change does not count as a new scale.
        if (std::abs (getHeight() - lastHeight) >= heightChangeThreshold)
        {
            lastHeight = getHeight();
            scale = juce::jlimit (minScale, maxScale, t);
            processor.setStateProperty (uiScaleProperty, (double) scale);
        }
    }

    view.setTransform (juce::AffineTransform::scale (t));
}

void FuzzBoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}
