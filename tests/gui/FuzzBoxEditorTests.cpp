/*
 * Opens editors on a real processor and checks how window size, view transform and the stored
 * "uiScale" property depend on each other. The view keeps its natural size and is scaled by a
 * transform, while the property carries the scale from one editor to the next. After opening or
 * toggling a panel the editor is settling: new sizes rescale the view but are not stored until the
 * timer callback. Tests call that callback themselves instead of waiting.
 */
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
class FuzzBoxEditorTest : public ::testing::Test
{
protected:
    void storeScale (const juce::var& value) { processor.apvts.state.setProperty ("uiScale", value, nullptr); }
    double storedScale() const { return (double) processor.apvts.state.getProperty ("uiScale"); }

    // The scale a fit may use on the display under the mouse: the remembered scale,
    // lowered to what fits the user area (less 20 by 100 pixels), never below 0.6.
    static float fittedScale (float remembered, int naturalWidth)
    {
        // Repeats the fitting rule here so that expected sizes hold on whatever screen runs the
        // tests; with no display the remembered scale stands.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (juce::Desktop::getMousePosition());
        if (display == nullptr)
            return remembered;

        const auto user = display->userArea;
        // For a 1920 by 1040 user area and width 1028 this is min(1900 / 1028, 940 / 576) = 1.63,
        // so a remembered 2.0 opens at 1.63.
        const float fit = std::min ((float) (user.getWidth() - 20) / (float) naturalWidth, (float) (user.getHeight() - 100) / 576.0f);
        return std::max (0.6f, std::min (remembered, fit));
    }

    static float viewScale (FuzzBoxEditor& editor) { return editor.view.getTransform().mat00; }

    FuzzBoxProcessor processor;
};

TEST_F (FuzzBoxEditorTest, CreateEditorReturnsTheEditorAtItsNaturalSize)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* fuzzEditor = dynamic_cast<FuzzBoxEditor*> (editor.get());
    ASSERT_NE (fuzzEditor, nullptr);

    EXPECT_DOUBLE_EQ (storedScale(), 1.0);
    // 548 is the natural width with both panels closed.
    const float s = fittedScale (1.0f, 548);
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (s * 576.0f));
    EXPECT_NEAR (editor->getWidth(), editor->getHeight() * 548.0 / 576.0, 0.5);
    EXPECT_EQ (fuzzEditor->view.getBounds(), juce::Rectangle<int> (0, 0, 548, 576));
    // Taken from the rounded window height rather than from s, so the view fills the window
    // exactly.
    EXPECT_FLOAT_EQ (viewScale (*fuzzEditor), (float) editor->getHeight() / 576.0f);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (FuzzBoxEditorTest, StoredScaleIsRestoredAndLimited)
{
    struct Case
    {
        juce::var stored;
        double expected;
    };

    // Numbers are limited to 0.6 to 2.0 and text is parsed first: text without a number reads as 0
    // and ends at 0.6. NaN and the absurd exponents give the default 1.0. 1e300 is finite as a
    // double but too large for a float, and must still end at 2.0.
    for (const auto& c : { Case { 1.5, 1.5 }, Case { 3.0, 2.0 }, Case { 0.2, 0.6 }, Case { "1.25", 1.25 },
                           Case { "not a number", 0.6 }, Case { std::numeric_limits<double>::quiet_NaN(), 1.0 },
                           Case { 1.0e300, 2.0 }, Case { "1e99999999999", 1.0 }, Case { "-1e-99999999999", 1.0 } })
    {
        SCOPED_TRACE (c.stored.toString());
        storeScale (c.stored);

        FuzzBoxEditor editor (processor);
        // Opening the editor writes the limited value back. A small screen lowers only the
        // window's height, not this remembered scale.
        EXPECT_NEAR (storedScale(), c.expected, 1.0e-6);
        EXPECT_NEAR (editor.getScale(), c.expected, 1.0e-6);
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (fittedScale ((float) c.expected, 548) * 576.0f));
    }

    storeScale (0.2);
    FuzzBoxEditor smallest (processor);
    // 0.6 * 548 = 328.8 and 0.6 * 576 = 345.6, both rounded up.
    EXPECT_EQ (smallest.getBounds().getWidth(), 329);
    EXPECT_EQ (smallest.getBounds().getHeight(), 346);
}

TEST_F (FuzzBoxEditorTest, SizeLimitsAndAspectRatioFollowTheNaturalSize)
{
    FuzzBoxEditor editor (processor);

    struct Case
    {
        int width, minWidth, maxWidth;
    };

    for (const auto& c : { Case { 548, 329, 1096 }, Case { 788, 473, 1576 }, Case { 1028, 617, 2056 } })
    {
        SCOPED_TRACE (c.width);
        // The view starts at 548, so the first case toggles nothing, the second opens the input
        // panel and the third, at 788, the output panel.
        if (editor.view.getWidth() != c.width)
            editor.view.togglePanel (editor.view.getWidth() == 548);

        ASSERT_EQ (editor.view.getWidth(), c.width);
        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), 346);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1152);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), c.width / 576.0);

        const float s = fittedScale (1.0f, c.width);
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (s * 576.0f));
        EXPECT_NEAR (editor.getWidth(), editor.getHeight() * c.width / 576.0, 0.5);
    }
}

TEST_F (FuzzBoxEditorTest, AUserResizeBecomesTheRememberedScale)
{
    storeScale (0.8);
    FuzzBoxEditor editor (processor);
    editor.timerCallback(); // the settling period ends
    ASSERT_FALSE (editor.isSettling());

    const int height = editor.getHeight();
    const int width = editor.getWidth();

    // Without this tolerance, rounding to whole pixels would replace the stored 0.8 with a nearby
    // ratio.
    editor.setSize (width, height + 1); // one pixel: rescales the view only
    EXPECT_FLOAT_EQ (viewScale (editor), (float) (height + 1) / 576.0f);
    EXPECT_NEAR (storedScale(), 0.8, 1.0e-6);

    // 1.5 times 548 by 576, so width and height agree on the scale.
    editor.setSize (822, 864);
    EXPECT_FLOAT_EQ (viewScale (editor), 1.5f);
    EXPECT_NEAR (storedScale(), 1.5, 1.0e-6);
    EXPECT_FLOAT_EQ (editor.getScale(), 1.5f);

    editor.setSize (822, 865); // within one pixel of the recorded height
    EXPECT_NEAR (storedScale(), 1.5, 1.0e-6);

    FuzzBoxEditor reopened (processor);
    EXPECT_FLOAT_EQ (reopened.getScale(), 1.5f);
}

TEST_F (FuzzBoxEditorTest, SizesDuringTheSettlingPeriodAreTakenOnlyWhenItEnds)
{
    FuzzBoxEditor editor (processor);
    ASSERT_TRUE (editor.isSettling());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 700);

    // 1.25 times the natural size; the view follows at once, the stored scale waits.
    editor.setSize (685, 720); // a host answering the editor's size with its own
    EXPECT_FLOAT_EQ (viewScale (editor), 1.25f);
    EXPECT_DOUBLE_EQ (storedScale(), 1.0);

    editor.timerCallback();
    EXPECT_FALSE (editor.isSettling());
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_NEAR (storedScale(), 1.25, 1.0e-6);
}

TEST_F (FuzzBoxEditorTest, AWindowTooNarrowMakesTheViewFollowTheWidth)
{
    FuzzBoxEditor editor (processor);
    editor.timerCallback();
    const int height = editor.getHeight();

    editor.setSize (400, height);
    // The smaller of the width and height ratios wins, so the view is never cut off.
    EXPECT_FLOAT_EQ (viewScale (editor), 400.0f / 548.0f);

    editor.setSize (900, height); // wider than the aspect ratio: the view stays as tall as the window
    EXPECT_FLOAT_EQ (viewScale (editor), (float) height / 576.0f);
}

TEST_F (FuzzBoxEditorTest, OpeningAPanelWidensTheWindowAtTheSameScale)
{
    storeScale (0.8);
    FuzzBoxEditor editor (processor);
    editor.timerCallback();
    const int height = editor.getHeight();

    editor.view.togglePanel (true);
    EXPECT_TRUE (editor.isSettling());
    EXPECT_EQ (editor.getHeight(), juce::roundToInt (fittedScale (0.8f, 788) * 576.0f));
    EXPECT_EQ (editor.getHeight(), height); // 788 x 576 at 0.8 fits any screen the tests use
    EXPECT_EQ (editor.getWidth(), juce::roundToInt (height * 788.0 / 576.0));
    // Must stay 0.8 and not become the ratio of the rounded height, 461 / 576 = 0.8003, or each
    // toggle could shift it.
    EXPECT_NEAR (storedScale(), 0.8, 1.0e-6);
}
}
