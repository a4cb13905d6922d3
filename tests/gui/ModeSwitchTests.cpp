#include "gui/components/ModeSwitch.h"
#include "plugin/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
class ModeSwitchTest : public ::testing::Test
{
protected:
    ModeSwitchTest()
    {
        modeSwitch.setBounds (0, 0, 134, 111);
        recorder.clear();
    }

    void clickAt (float y)
    {
        modeSwitch.mouseDown (makeClick (modeSwitch, { 20.0f, y }));
    }

    int modeIndex() const { return (int) processor.apvts.getRawParameterValue ("mode")->load(); }

    FuzzBoxProcessor processor;
    juce::RangedAudioParameter& mode = *processor.apvts.getParameter ("mode");
    GestureRecorder recorder { processor };
    ModeSwitch modeSwitch { mode };
};

TEST_F (ModeSwitchTest, AClickPicksTheRowUnderTheMouse)
{
    struct Case
    {
        float y;
        int row;
    };

    // Rows of 37 pixels; a click exactly on a boundary belongs to the row below.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 36.9f, 0 }, Case { 37.0f, 1 }, Case { 73.9f, 1 },
                           Case { 74.0f, 2 }, Case { 110.9f, 2 }, Case { 300.0f, 2 }, Case { -4.0f, 0 } })
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (modeSwitch.rowAt (c.y), c.row);
    }

    modeSwitch.setSize (134, 112);
    EXPECT_EQ (modeSwitch.rowAt (112.0f / 3.0f), 1);
}

TEST_F (ModeSwitchTest, ClicksSetTheParameterAsOneGestureEach)
{
    const int index = mode.getParameterIndex();

    clickAt (80.0f);
    EXPECT_EQ (modeIndex(), 2);
    EXPECT_EQ (modeSwitch.getSelected(), 2);

    clickAt (50.0f);
    EXPECT_EQ (modeIndex(), 1);
    EXPECT_EQ (modeSwitch.getSelected(), 1);

    EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, index), 2);
    EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (index));

    recorder.clear();
    clickAt (40.0f); // the row already selected
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (ModeSwitchTest, FollowsTheHost)
{
    EXPECT_EQ (modeSwitch.getSelected(), 0);
    mode.setValueNotifyingHost (mode.convertTo0to1 (2.0f));
    EXPECT_EQ (modeSwitch.getSelected(), 2);

    ModeSwitch another (mode);
    EXPECT_EQ (another.getSelected(), 2);
}

// One switch is lit: its thumb is white on a filled track.
TEST_F (ModeSwitchTest, OnlyTheSelectedRowIsLit)
{
    mode.setValueNotifyingHost (mode.convertTo0to1 (1.0f));
    const auto image = modeSwitch.createComponentSnapshot (modeSwitch.getLocalBounds());
    const float rowHeight = 111.0f / 3.0f;

    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE (row);
        const int y = juce::roundToInt (((float) row + 0.5f) * rowHeight);
        const auto rightEnd = image.getPixelAt (30, y); // the right thumb's place
        EXPECT_EQ (rightEnd == juce::Colours::white, row == 1);
    }
}

TEST_F (ModeSwitchTest, NarrowSwitchOverhangsBothSidesEqually)
{
    modeSwitch.setSize (20, 111);
    const auto image = modeSwitch.createComponentSnapshot (modeSwitch.getLocalBounds());

    // The 40-wide box is centred on x = 10: its left thumb (off) centre lies at
    // -10 + 0.88 + 10.12 = 1, in view; the middle of the track at x = 10 is empty.
    const int y = juce::roundToInt (1.5f * 37.0f);
    EXPECT_EQ (image.getPixelAt (1, y).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (10, y).getAlpha(), 0);
}
}
