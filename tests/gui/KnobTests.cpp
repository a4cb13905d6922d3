/*
 * Builds knobs on a real processor and checks what results: the slider, its value box, its caption
 * and the arc as painted. The drawing tests bind the fixture's knob with setUpKnob, move the
 * parameter through setValue as a host would, and then read single pixels of the slider with
 * arcAt. No message loop runs in between, so a parameter change has to reach the slider before
 * setValueNotifyingHost returns. A second group needs no processor: it compares the unit and
 * centre flag that describeControl declares for a parameter ID with a fixed table.
 */
#include "gui/CleanLookAndFeel.h"
#include "gui/components/Knob.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
class KnobTest : public ::testing::Test
{
protected:
    // The destructor body runs before the members are destroyed, so the slider lets go of
    // lookAndFeel while both still exist.
    ~KnobTest() override { knob.slider.setLookAndFeel (nullptr); }

    // Must run before setValue, which works through the parameter pointer stored here, and before
    // arcAt, which needs the slider to have bounds to paint into.
    void setUpKnob (const juce::String& paramId)
    {
        knob.setup (parent, processor.apvts, paramId, "CAPTION", lookAndFeel, 20.0f);
        knob.slider.setBounds (0, 0, size, size);
        parameter = processor.apvts.getParameter (paramId);
    }

    // Takes a value in the parameter's own units and normalises it, because setValueNotifyingHost
    // expects 0 to 1. For volume, running from -36 to 12 dB, 6 dB becomes 42 / 48 = 0.875.
    void setValue (float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Whether the arc covers the point of the travel at `degrees` clockwise from 12 o'clock.
    bool arcAt (float degrees)
    {
        // A new snapshot for each call, so the pixel reflects the value set last.
        const auto image = knob.slider.createComponentSnapshot (knob.slider.getLocalBounds());
        const float thickness = 0.052f * (float) size;
        // The middle of the painted ring: with size 120 the thickness is 6.24 and the radius
        // 56.38, so 0 degrees reads pixel (60, 3).
        const float radius = ((float) size - thickness) * 0.5f - 0.5f;
        const float angle = juce::degreesToRadians (degrees);
        const float centre = (float) size * 0.5f;
        // Clockwise from 12 o'clock, x takes the sine, and y, which grows downwards, subtracts the
        // cosine. The 0.5 turns a position into the index of the pixel centred there.
        const auto pixel = image.getPixelAt (juce::roundToInt (centre + radius * std::sin (angle) - 0.5f),
                                             juce::roundToInt (centre - radius * std::cos (angle) - 0.5f));
        // Opaque and dark counts as arc, so a light track or a transparent background gives false.
        return pixel.getAlpha() > 200 && pixel.getBrightness() < 0.3f;
    }

    static constexpr int size = 120;

    // The knob is declared after the processor, look and feel and parent it is set up with, so it
    // is destroyed before them.
    FuzzBoxProcessor processor;
    CleanLookAndFeel lookAndFeel;
    juce::Component parent;
    Knob knob;
    juce::RangedAudioParameter* parameter = nullptr;
};

TEST_F (KnobTest, ArcOriginPerParameter)
{
    struct Case
    {
        const char* paramId;
        double arcFrom; // negative: no property
    };

    // The origin is a proportion of the travel: 0 dB on volume's -36 to 12 dB lies at 36 / 48 =
    // 0.75.
    for (const auto& c : { Case { "tone", 0.5 }, Case { "inMidQ", 0.5 }, Case { "outMidQ", 0.5 },
                           Case { "volume", 0.75 }, Case { "inLowGain", 0.5 }, Case { "outLevel", 0.5 },
                           Case { "fuzz", -1.0 }, Case { "gate", -1.0 }, Case { "gateFloor", -1.0 },
                           Case { "inLowFreq", -1.0 }, Case { "mix", -1.0 } })
    {
        SCOPED_TRACE (c.paramId);
        Knob k;
        k.setup (parent, processor.apvts, c.paramId, "X", lookAndFeel, 15.0f);
        const auto& properties = k.slider.getProperties();

        // A missing property would read as 0.0, just like an origin at the start of the travel, so
        // its presence is checked apart from its value.
        EXPECT_EQ (properties.contains (CleanLookAndFeel::arcFromProperty), c.arcFrom >= 0.0);
        if (c.arcFrom >= 0.0)
        {
            EXPECT_DOUBLE_EQ ((double) properties[CleanLookAndFeel::arcFromProperty], c.arcFrom);
        }

        k.slider.setLookAndFeel (nullptr);
    }
}

TEST_F (KnobTest, ToneArcGrowsFromTwelveOClockEitherWay)
{
    setUpKnob ("tone");

    setValue (0.75f); // 72 degrees right of 12 o'clock
    EXPECT_TRUE (arcAt (5.0f));
    EXPECT_TRUE (arcAt (60.0f));
    EXPECT_FALSE (arcAt (85.0f));
    EXPECT_FALSE (arcAt (-20.0f));

    // The travel spans 288 degrees from -144, so 0.25 ends the arc at -144 + 72 = -72 degrees, the
    // mirror image of the case before.
    setValue (0.25f);
    EXPECT_TRUE (arcAt (-5.0f));
    EXPECT_TRUE (arcAt (-60.0f));
    EXPECT_FALSE (arcAt (20.0f));

    // At its origin the arc has no length; points 3 degrees to each side would catch a leftover
    // dot or line cap.
    setValue (0.5f);
    EXPECT_FALSE (arcAt (-3.0f));
    EXPECT_FALSE (arcAt (3.0f));
}

TEST_F (KnobTest, VolumeArcGrowsFromZeroDecibels)
{
    setUpKnob ("volume");

    setValue (6.0f); // 0 dB is at 72 degrees, +6 dB at 108 degrees
    EXPECT_TRUE (arcAt (90.0f));
    EXPECT_FALSE (arcAt (60.0f));
    EXPECT_FALSE (arcAt (0.0f));

    setValue (-36.0f); // down to the start of the travel at -144 degrees
    EXPECT_TRUE (arcAt (-130.0f));
    EXPECT_TRUE (arcAt (0.0f));
    EXPECT_TRUE (arcAt (65.0f));
    EXPECT_FALSE (arcAt (80.0f));

    setValue (0.0f);
    EXPECT_FALSE (arcAt (72.0f));
}

TEST_F (KnobTest, FuzzArcGrowsFromTheStartAndIsAbsentThere)
{
    setUpKnob ("fuzz");

    // Zero is the start of the travel at -144 degrees, which is also the arc's origin, so nothing
    // is drawn. A value of 0.5 ends the arc at 12 o'clock.
    setValue (0.0f);
    EXPECT_FALSE (arcAt (-140.0f));
    EXPECT_FALSE (arcAt (0.0f));

    setValue (0.5f);
    EXPECT_TRUE (arcAt (-140.0f));
    EXPECT_TRUE (arcAt (-10.0f));
    EXPECT_FALSE (arcAt (10.0f));
}

TEST_F (KnobTest, SetupBindsTheParameterAndItsDefault)
{
    setUpKnob ("gateRelease");

    EXPECT_EQ (knob.valueBox.getComponentID(), "value:gateRelease");
    EXPECT_EQ (knob.valueBox.getText(), "120 ms");
    EXPECT_FLOAT_EQ (knob.valueBox.getFont().getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (knob.label.getFont().getHeight(), 20.0f);
    EXPECT_EQ (knob.label.getText(), "CAPTION");
    // Both start as true, so the false expected below can only come from the call. A label that
    // ignores clicks lets them through to what lies beneath it.
    bool clicksOnLabel = true, clicksOnChildren = true;
    knob.label.getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
    EXPECT_FALSE (clicksOnLabel);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // The double-click value is in milliseconds like the slider's own range, not normalised.
    EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), 120.0);

    setValue (500.0f); // host automation reaches the slider and the box
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 500.0);
    EXPECT_EQ (knob.valueBox.getText(), "500 ms");
}

TEST_F (KnobTest, UnknownParameterLeavesAFreeSlider)
{
    knob.setup (parent, processor.apvts, "noSuchParameter", "X", lookAndFeel, 15.0f);
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());

    // The synchronous notification runs the box's handler before setText returns, so the slider
    // can be read on the next line.
    knob.valueBox.setText ("5", juce::sendNotificationSync); // typing still moves the free slider
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 5.0);
}
}

namespace
{
// What each knob reads typed text in and where its arc starts come from the parameter's
// declaration; this table is what the editor's knobs have always used.
TEST (KnobDescription, EveryContinuousParameterHasItsUnitAndArcOrigin)
{
    using Unit = ValueBox::Unit;

    struct Case
    {
        const char* paramId;
        Unit unit;
        bool neutralAtCentre;
    };

    const Case cases[] {
        { "fuzz", Unit::Percent, false },          { "tone", Unit::Percent, true },
        { "gate", Unit::GateThreshold, false },    { "volume", Unit::Decibels, false },
        { "mix", Unit::Percent, false },           { "gateRelease", Unit::Milliseconds, false },
        { "gateFloor", Unit::GateFloor, false },   { "inMidQ", Unit::Plain, true },
        { "outMidQ", Unit::Plain, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramId);
        const auto description = Parameters::describeControl (c.paramId);
        // An assertion, not an expectation, because reading an empty optional below would be
        // undefined.
        ASSERT_TRUE (description.has_value());
        EXPECT_EQ (Knob::unitFor (description->format), c.unit);
        EXPECT_EQ (description->neutralAtCentre, c.neutralAtCentre);
    }

    // A juce::String rather than a char pointer, so that side + suffix joins text. Two sides with
    // seven suffixes give fourteen IDs, which with the nine above make 23 knobs.
    for (const juce::String side : { "in", "out" })
    {
        for (const auto& [suffix, unit] : { std::pair { "LowGain", Unit::Decibels }, std::pair { "LowFreq", Unit::Hertz },
                                            std::pair { "MidGain", Unit::Decibels }, std::pair { "MidFreq", Unit::Hertz },
                                            std::pair { "HighGain", Unit::Decibels }, std::pair { "HighFreq", Unit::Hertz },
                                            std::pair { "Level", Unit::Decibels } })
        {
            SCOPED_TRACE (side + suffix);
            const auto description = Parameters::describeControl (side + suffix);
            ASSERT_TRUE (description.has_value());
            EXPECT_EQ (Knob::unitFor (description->format), unit);
            // The gains are false here although inLowGain's arc starts at 0.5 in
            // ArcOriginPerParameter: this flag alone does not decide where an arc starts.
            EXPECT_FALSE (description->neutralAtCentre);
        }
    }

    for (const char* notAKnob : { "autogain", "mode", "bypass", "inEqOn", "outEqOn", "noSuchParameter", "" })
        EXPECT_FALSE (Parameters::describeControl (notAKnob).has_value()) << notAKnob;
}
}
