/*
 * Checks how typed text becomes a parameter value, first in the parser alone and then through a
 * whole knob. ValueBox::parse turns text and a unit into an optional number without knowing any
 * range; limiting and snapping show up only once the value reaches the parameter. The
 * TypedValueTest cases commit text with type, read the result back with value, and use the
 * recorder to count the gestures a host would see. The recorder is cleared after setup, so what it
 * holds comes from typing.
 */
#include "gui/components/Knob.h"
#include "gui/CleanLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "support/GestureRecorder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Unit = ValueBox::Unit;

// One row of a parser table: the text as UTF-8 bytes and the number it must give.
struct ParseCase
{
    const char* text;
    std::optional<double> expected; // nothing: the text is rejected
};

// Runs a table against one unit. The assertion needs a function returning void and leaves just
// this helper, so a mismatch skips the rest of its table.
void expectParses (Unit unit, std::initializer_list<ParseCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + juce::String::fromUTF8 (c.text) + "\"");
        // fromUTF8 matters for the rows with escaped bytes; a plain char pointer would be taken as
        // ASCII.
        const auto result = ValueBox::parse (juce::String::fromUTF8 (c.text), unit);

        // Both must agree on whether there is a value before either is dereferenced.
        ASSERT_EQ (result.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_DOUBLE_EQ (*result, *c.expected);
        }
    }
}

// An empty optional, named so that the tables read well.
const std::optional<double> rejected;

TEST (ValueBoxParser, Decibels)
{
    // Comma and point both work, a digit may be missing on one side of the point, and the unit is
    // optional in any case. A second sign, a second unit, an exponent or another unit's suffix
    // rejects the whole text.
    expectParses (Unit::Decibels, {
        { " -3,5 dB ", -3.5 }, { "+6", 6.0 }, { "6dB", 6.0 }, { "-.5", -0.5 }, { "12.", 12.0 }, { "0", 0.0 },
        { "--3", rejected }, { "+-3", rejected }, { "3-", rejected }, { "1.2.3", rejected },
        { "1e3", rejected }, { "abc", rejected }, { "", rejected }, { "   ", rejected }, { "db", rejected },
        { ".", rejected }, { "-", rejected }, { "3 dB dB", rejected }, { "6%", rejected },
    });
}

TEST (ValueBoxParser, Percent)
{
    // The number is read as percent and returned as a fraction, with or without the sign: "0.5" is
    // half a percent, 0.005. "150" gives 1.5, since the parser does not clamp.
    expectParses (Unit::Percent, {
        { "30", 0.3 }, { "30 %", 0.3 }, { "0.5", 0.005 }, { "150", 1.5 }, { "-20%", -0.2 }, { "12,5%", 0.125 },
        { "%", rejected }, { "30%%", rejected }, { "30 dB", rejected }, { "half", rejected },
    });
}

TEST (ValueBoxParser, HertzWithKiloShorthand)
{
    // A small bare number is meant in kilohertz: "20" gives 20000 but "20.5" stays 20.5. A written
    // unit switches this off, so "15 Hz" is 15. Zero and negative numbers pass through as they
    // are.
    expectParses (Unit::Hertz, {
        { "2", 2000.0 }, { "20", 20000.0 }, { "20.5", 20.5 }, { "0", 0.0 }, { "0.5", 500.0 },
        { "2k", 2000.0 }, { "2 kHz", 2000.0 }, { "2,0K", 2000.0 }, { "2khz", 2000.0 },
        { "15 Hz", 15.0 }, { "3.00 kHz", 3000.0 }, { "800 Hz", 800.0 }, { "-5", -5.0 },
        { "k", rejected }, { "hz", rejected }, { "2 kk", rejected }, { "2 hzk", rejected }, { "2 MHz", rejected },
    });
}

TEST (ValueBoxParser, Milliseconds)
{
    // Bare numbers are milliseconds and seconds are multiplied by 1000. An incomplete or longer
    // unit such as "2 m" or "1 sec" is rejected, not guessed.
    expectParses (Unit::Milliseconds, {
        { "250", 250.0 }, { "250 ms", 250.0 }, { "0.25 s", 250.0 }, { "1.00 s", 1000.0 }, { "120 MS", 120.0 },
        { "ms", rejected }, { "s", rejected }, { "2 m", rejected }, { "1 sec", rejected },
    });
}

TEST (ValueBoxParser, GateThreshold)
{
    // Words stand for the ends of the range: "off" for -96 and "closed" for 0. They must be the
    // whole text, so "Off dB" fails, while the displayed "0 dB (closed)" is accepted.
    expectParses (Unit::GateThreshold, {
        { "OFF", -96.0 }, { " off ", -96.0 }, { "closed", 0.0 }, { "0 dB (closed)", 0.0 }, { "-40.5 dB", -40.5 },
        { "-40.5", -40.5 }, { "Off dB", rejected }, { "closed!", rejected }, { "(closed)", rejected },
    });
}

TEST (ValueBoxParser, GateFloor)
{
    // The words and infinity forms mean the bottom of the range, -60, with or without a minus
    // sign.
    expectParses (Unit::GateFloor, {
        { "off", -60.0 }, { "-inf", -60.0 }, { "INF", -60.0 }, { "\xe2\x88\x9e", -60.0 }, { "-\xe2\x88\x9e", -60.0 },
        { "-24 dB", -24.0 }, { "-24", -24.0 }, { "-24 dBx", rejected }, { "floor", rejected },
    });
}

// A knob on a real parameter, as the editor builds it.
class TypedValueTest : public ::testing::Test
{
protected:
    // Clearing comes last, so events raised while the knob is being attached are not counted as
    // typing.
    void setUpKnob (const juce::String& paramId)
    {
        knob.setup (parent, processor.apvts, paramId, "CAPTION", lookAndFeel, 20.0f);
        parameter = processor.apvts.getParameter (paramId);
        index = parameter->getParameterIndex();
        recorder.clear();
    }

    // The synchronous notification makes the box handle the text before this returns, as the
    // checks after it need.
    void type (const juce::String& text)
    {
        knob.valueBox.setText (text, juce::sendNotificationSync);
    }

    // The parameter stores 0 to 1; this gives the value back in its own units.
    float value() const { return parameter->convertFrom0to1 (parameter->getValue()); }

    FuzzBoxProcessor processor;
    GestureRecorder recorder { processor };
    CleanLookAndFeel lookAndFeel;
    juce::Component parent;
    Knob knob;
    juce::RangedAudioParameter* parameter = nullptr;
    int index = -1;

    ~TypedValueTest() override { knob.slider.setLookAndFeel (nullptr); }
};

TEST_F (TypedValueTest, EachCommitIsOneCompleteGestureAndTheBoxShowsTheParameterText)
{
    setUpKnob ("volume");

    type ("-3,5 dB");
    EXPECT_FLOAT_EQ (value(), -3.5f);
    EXPECT_EQ (knob.valueBox.getText(), parameter->getCurrentValueAsText());
    EXPECT_EQ (knob.valueBox.getText(), "-3.5 dB");

    type ("+6");
    EXPECT_FLOAT_EQ (value(), 6.0f);
    EXPECT_EQ (knob.valueBox.getText(), "+6.0 dB");

    // Two commits, so two begins and two ends; a host records each pair as one automation edit.
    EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, index), 2);
    EXPECT_EQ (recorder.count (GestureRecorder::Event::end, index), 2);
    EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (index));
}

TEST_F (TypedValueTest, OutOfRangeValuesAreClampedAndSnappedToTheInterval)
{
    setUpKnob ("volume");

    // The parser passes 20 and -99 on unchanged; the parameter's range of -36 to 12 dB limits
    // them, and its step turns -3.54 into -3.5.
    type ("+20");
    EXPECT_FLOAT_EQ (value(), 12.0f);
    type ("-99");
    EXPECT_FLOAT_EQ (value(), -36.0f);
    type ("-3.54");
    EXPECT_FLOAT_EQ (value(), -3.5f);
    EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (index));
}

TEST_F (TypedValueTest, PercentAndHertzShorthandReachTheParameterClamped)
{
    setUpKnob ("fuzz");
    // "150" parses to 1.5 and stops at the parameter's top of 1.0.
    type ("150");
    EXPECT_FLOAT_EQ (value(), 1.0f);
    type ("30 %");
    EXPECT_FLOAT_EQ (value(), 0.3f);

    Knob frequency;
    frequency.setup (parent, processor.apvts, "inMidFreq", "FREQ", lookAndFeel, 15.0f);
    auto* midFreq = processor.apvts.getParameter ("inMidFreq");
    const auto midFreqValue = [midFreq] { return midFreq->convertFrom0to1 (midFreq->getValue()); };

    frequency.valueBox.setText ("2", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (midFreqValue(), 2000.0f);
    // The kilohertz shorthand applies before the limit: "20" becomes 20000 Hz, which is then cut
    // to this band's 5000. "0" stays 0 and is raised to 200.
    frequency.valueBox.setText ("20", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (midFreqValue(), 5000.0f);
    frequency.valueBox.setText ("0", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (midFreqValue(), 200.0f);
    frequency.valueBox.setText ("3.00 kHz", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (midFreqValue(), 3000.0f);
    EXPECT_EQ (frequency.valueBox.getText(), "3.00 kHz");

    // This local knob is not covered by the fixture's destructor, so it lets go of the shared look
    // and feel itself.
    frequency.slider.setLookAndFeel (nullptr);
}

TEST_F (TypedValueTest, RejectedTextRevertsWithoutAnyGesture)
{
    setUpKnob ("volume");
    type ("-6");
    // Drops the gesture of the valid "-6", so that an empty recorder at the end proves the
    // rejected texts sent nothing.
    recorder.clear();

    for (const char* text : { "abc", "1e3", "--3", "" })
    {
        SCOPED_TRACE (text);
        type (text);
        EXPECT_EQ (knob.valueBox.getText(), "-6.0 dB");
    }

    EXPECT_FLOAT_EQ (value(), -6.0f);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (TypedValueTest, RetypingTheShownTextDoesNotCommit)
{
    setUpKnob ("gateRelease");
    const auto shown = knob.valueBox.getText();

    // Leaving the editor without a change must not write an automation edit into the host.
    type (shown);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (TypedValueTest, DisplayedTextsReadBackToTheirValues)
{
    struct Case
    {
        const char* paramId;
        Unit unit;
        float value;
    };

    // The values are ones the display shows without loss; a value with more digits than its text
    // would not come back within the tolerance.
    for (const auto& c : { Case { "gate", Unit::GateThreshold, 0.0f }, Case { "gate", Unit::GateThreshold, -96.0f },
                           Case { "gate", Unit::GateThreshold, -40.5f }, Case { "gateFloor", Unit::GateFloor, -60.0f },
                           Case { "gateFloor", Unit::GateFloor, -24.0f }, Case { "gateRelease", Unit::Milliseconds, 1000.0f },
                           Case { "gateRelease", Unit::Milliseconds, 250.0f }, Case { "outHighFreq", Unit::Hertz, 12500.0f },
                           Case { "inLowFreq", Unit::Hertz, 150.0f }, Case { "mix", Unit::Percent, 0.42f } })
    {
        SCOPED_TRACE (juce::String (c.paramId) + " " + juce::String (c.value));
        auto* p = processor.apvts.getParameter (c.paramId);
        const auto text = p->getText (p->convertTo0to1 (c.value), 0);
        const auto parsed = ValueBox::parse (text, c.unit);

        ASSERT_TRUE (parsed.has_value()) << text;
        // Not an exact comparison: 0.42f widened to double differs slightly from the 0.42 parsed
        // from text.
        EXPECT_NEAR (*parsed, c.value, 1.0e-6) << text;
    }
}
}

namespace
{
TEST_F (TypedValueTest, TheInlineEditorSelectsTheShownValueAndTakesAtMostSixteenCharacters)
{
    setUpKnob ("volume");
    parent.setSize (200, 100);
    knob.valueBox.setBounds (0, 0, 126, 26);

    knob.valueBox.showEditor();
    auto* editor = knob.valueBox.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // With the whole text selected, the first key replaces the old value.
    EXPECT_EQ (editor->getHighlightedText(), "0.0 dB");
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 22.0f);

    // 21 characters are inserted and cut to the limit of 16.
    editor->insertTextAtCaret ("-12345678901234567890");
    EXPECT_EQ (editor->getText().length(), 16);

    // The editor belongs to the box and is gone after this call, so the pointer must not be used
    // again.
    knob.valueBox.hideEditor (true); // Escape: nothing is committed
    EXPECT_EQ (knob.valueBox.getText(), "0.0 dB");
    EXPECT_TRUE (recorder.events.empty());
}
}
