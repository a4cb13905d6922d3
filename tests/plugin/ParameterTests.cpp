/*
 * Pins down what a host and a user see of the plugin's 28 parameters: order, ids, ranges,
 * defaults, and the conversion between values and text in both directions. The fixture-based tests
 * build a real processor and go through its parameter objects, so the range's snapping and
 * clamping take part in the result. The plain tests call the ParameterFormats functions directly,
 * which shows how raw values and odd words are handled before a range touches them. Expected
 * results sit in tables that loops walk row by row, so a new case is normally just a new row.
 */
#include <gtest/gtest.h>

#include "plugin/ParameterFormats.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
// One expected parameter. The min, max, interval and default are in real units (dB, Hz, ms), not
// in the host's 0 to 1 scale, and index is the position in the processor's parameter list.
struct ParamRow
{
    int index;
    const char* id;
    int version;
    const char* name;
    // An interval of 0 means no stepping. A skew of 0 is a marker rather than an expected value:
    // it makes the table test leave out the skew comparison for that row.
    float min, max, interval, skew;
    float defaultValue;
    const char* label;
    // Held as UTF-8 bytes, since the gate floor's default text is the infinity sign, so it must go
    // through String::fromUTF8 before it is compared.
    const char* defaultText;
};

// Skews that put the centre value in the middle of the travel, in float as JUCE computes them.
float skewForCentre (float min, float max, float centre)
{
    // A normalisable range maps a value to proportion^skew, so solving proportion^skew = 0.5 at
    // the centre gives this quotient. For 10 to 1000 with centre 120 the proportion is 110 / 990 =
    // 0.111, and ln 0.5 / ln 0.111 is about 0.3155. The centre must lie strictly between min and
    // max.
    return std::log (0.5f) / std::log ((centre - min) / (max - min));
}

// These must stay above paramTable, which copies them while statics are initialised in order of
// definition. Read too early they could still be zero, and a zero skew would silently turn the
// skew check off.
const float lowFreqSkew = skewForCentre (30.0f, 500.0f, 120.0f);
const float midFreqSkew = skewForCentre (200.0f, 5000.0f, 1000.0f);
const float highFreqSkew = skewForCentre (1000.0f, 16000.0f, 4000.0f);
const float releaseSkew = skewForCentre (10.0f, 1000.0f, 120.0f);

// Bool and choice parameters are checked against 0 ... 1 steps below; the Q rows have a custom mapping.
const ParamRow paramTable[] = {
    { 0, "fuzz", 1, "Fuzz", 0, 1, 0, 1, 0.3f, "", "30" },
    { 1, "tone", 1, "Tone", 0, 1, 0, 1, 0.5f, "", "50" },
    { 2, "gate", 1, "Gate", -96, 0, 0.5f, 1, -96, "dB", "Off" },
    { 3, "volume", 1, "Volume", -36, 12, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 4, "mix", 1, "Mix", 0, 1, 0, 1, 1, "", "100" },
    { 5, "autogain", 1, "Auto Gain", 0, 1, 1, 1, 1, "", "On" },
    { 6, "inLowGain", 1, "In Low Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 7, "inLowFreq", 1, "In Low Freq", 30, 500, 1, lowFreqSkew, 100, "Hz", "100 Hz" },
    { 8, "inMidGain", 1, "In Mid Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 9, "inMidFreq", 1, "In Mid Freq", 200, 5000, 1, midFreqSkew, 800, "Hz", "800 Hz" },
    { 10, "inHighGain", 1, "In High Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 11, "inHighFreq", 1, "In High Freq", 1000, 16000, 1, highFreqSkew, 3000, "Hz", "3.00 kHz" },
    { 12, "inLevel", 1, "In EQ Level", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 13, "outLowGain", 1, "Out Low Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 14, "outLowFreq", 1, "Out Low Freq", 30, 500, 1, lowFreqSkew, 100, "Hz", "100 Hz" },
    { 15, "outMidGain", 1, "Out Mid Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 16, "outMidFreq", 1, "Out Mid Freq", 200, 5000, 1, midFreqSkew, 800, "Hz", "800 Hz" },
    { 17, "outHighGain", 1, "Out High Gain", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 18, "outHighFreq", 1, "Out High Freq", 1000, 16000, 1, highFreqSkew, 5000, "Hz", "5.00 kHz" },
    { 19, "outLevel", 1, "Out EQ Level", -15, 15, 0.1f, 1, 0, "dB", "0.0 dB" },
    { 20, "mode", 1, "Mode", 0, 2, 1, 1, 0, "", "Germanium" },
    { 21, "bypass", 1, "Bypass", 0, 1, 1, 1, 0, "", "Off" },
    { 22, "inMidQ", 2, "In Mid Q", 0.4f, 4.0f, 0, 0, 0.8f, "", "0.80" },
    { 23, "outMidQ", 2, "Out Mid Q", 0.4f, 4.0f, 0, 0, 0.8f, "", "0.80" },
    { 24, "inEqOn", 3, "In EQ On", 0, 1, 1, 1, 1, "", "On" },
    { 25, "outEqOn", 3, "Out EQ On", 0, 1, 1, 1, 1, "", "On" },
    { 26, "gateRelease", 4, "Gate Release", 10, 1000, 1, releaseSkew, 120, "ms", "120 ms" },
    { 27, "gateFloor", 4, "Gate Floor", -60, 0, 1, 1, -60, "dB", "-\xe2\x88\x9e" },
};

// GoogleTest constructs a fresh fixture for each test, so every test starts with a new processor
// at its default values. The aliases further down only give the tests separate suite names.
struct Fixture : ::testing::Test
{
    FuzzBoxProcessor processor;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Takes a real-unit value through the 0 to 1 scale and then to text, as a host would. The
    // value is snapped to the parameter's interval on the way, so only legal steps reach the
    // formatter.
    juce::String textFor (const juce::String& id, float value)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), 0);
    }

    // The reverse trip: the parameter parses the text to a 0 to 1 value, and converting back
    // applies clamping and snapping. Typing "1.23" for the volume therefore gives 1.2.
    float valueFor (const juce::String& id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

using ParameterTable = Fixture;

TEST_F (ParameterTable, TwentyEightParametersInHostOrderWithTheirRangesDefaultsAndTexts)
{
    const auto& params = processor.getParameters();
    // Fatal on purpose of the loop below: the rows index into this list, so a wrong count ends the
    // test before any row is looked up.
    ASSERT_EQ (params.size(), 28);

    for (const auto& row : paramTable)
    {
        // Adds the parameter id to any failure message raised inside this iteration.
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[row.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        EXPECT_EQ (p->getVersionHint(), row.version);
        // The argument is a maximum length; 100 is longer than any name in the table, so nothing
        // is cut off.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        if (row.skew != 0.0f)
        {
            // Exact equality works because both sides are expected to come from the same
            // single-precision formula; a skew computed in double and then narrowed could differ
            // in the last bit.
            EXPECT_EQ (range.skew, row.skew);
        }
        EXPECT_FALSE (range.symmetricSkew);

        // getDefaultValue is normalised, so it is converted to real units first, whereas the raw
        // value on the next line is already in real units.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String::fromUTF8 (row.defaultText));
    }
}

// The table test compares with skews computed by the helper above. These literals do not depend on
// that helper, so an error shared by it and the plugin would still show up here.
TEST_F (ParameterTable, SkewsAreTheSinglePrecisionCentreSkews)
{
    // The published nine-digit values pin the float skews down exactly.
    EXPECT_EQ (param ("inLowFreq").getNormalisableRange().skew, 0.419346333f);
    EXPECT_EQ (param ("inMidFreq").getNormalisableRange().skew, 0.386852801f);
    EXPECT_EQ (param ("inHighFreq").getNormalisableRange().skew, 0.43067655f);
    EXPECT_EQ (param ("gateRelease").getNormalisableRange().skew, 0.315464884f);
}

TEST_F (ParameterTable, ModeChoicesAndBypassParameter)
{
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&param ("mode"));
    ASSERT_NE (mode, nullptr);
    // The order matters as well as the words, because the parameter's value is the index into this
    // list: 2 reads as "Tube".
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Germanium", "Silicon", "Tube" }));
    // Compares addresses: the host's bypass control has to be the very object held in the
    // parameter tree, not a second one that looks alike.
    EXPECT_EQ (processor.getBypassParameter(), &param ("bypass"));
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param ("autogain")), nullptr);
}

// Shared by both directions. For value-to-text the value is the input and the text is expected;
// for text-to-value the roles swap.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

using ValueToText = Fixture;

TEST_F (ValueToText, EveryFormat)
{
    // Many rows sit next to a change of format: the gate at -96 reads "Off" but one step up reads
    // "-95.5 dB", and 999 ms is followed by "1.00 s". Frequencies show two decimals at 3 kHz and
    // one at 12 kHz.
    const TextCase cases[] = {
        { "fuzz", 0.3f, "30" }, { "tone", 0.125f, "12" }, { "mix", 0.0f, "0" }, // ties go to even
        { "volume", 6.0f, "+6.0 dB" }, { "volume", 0.0f, "0.0 dB" }, { "volume", -3.5f, "-3.5 dB" },
        { "volume", 0.1f, "+0.1 dB" }, { "volume", -36.0f, "-36.0 dB" },
        { "inHighFreq", 3000.0f, "3.00 kHz" }, { "outHighFreq", 12000.0f, "12.0 kHz" },
        { "inHighFreq", 16000.0f, "16.0 kHz" }, { "inLowFreq", 100.0f, "100 Hz" }, { "inMidFreq", 999.0f, "999 Hz" },
        { "gate", -96.0f, "Off" }, { "gate", -95.5f, "-95.5 dB" }, { "gate", 0.0f, "0 dB (closed)" }, { "gate", -40.5f, "-40.5 dB" },
        { "inMidQ", 0.8f, "0.80" }, { "outMidQ", 4.0f, "4.00" }, { "inMidQ", 0.4f, "0.40" },
        { "gateRelease", 1000.0f, "1.00 s" }, { "gateRelease", 999.0f, "999 ms" }, { "gateRelease", 120.0f, "120 ms" },
        { "gateFloor", -60.0f, "-\xe2\x88\x9e" }, { "gateFloor", -59.0f, "-59 dB" }, { "gateFloor", -24.0f, "-24 dB" },
        { "autogain", 1.0f, "On" }, { "bypass", 0.0f, "Off" }, { "mode", 2.0f, "Tube" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), juce::String::fromUTF8 (c.text)) << c.id << " " << c.value;
}

TEST (FormatFunctions, ThresholdsAndRoundingOnTheRawValue)
{
    // Tests on values the parameters themselves would snap away.
    EXPECT_EQ (ParameterFormats::signedDbToText (0.04f), "0.0 dB");
    // The sign is chosen from the raw value and the digits are rounded afterwards, so a value just
    // above 0.04 keeps its plus even though it prints as zero.
    EXPECT_EQ (ParameterFormats::signedDbToText (0.0400001f), "+0.0 dB");
    // Unit and decimals also follow the unrounded frequency: 999.6 is still below 1000 and stays
    // in Hz, and 9999 still gets two decimals although it rounds up to 10.00.
    EXPECT_EQ (ParameterFormats::frequencyToText (999.6f), "1000 Hz");
    EXPECT_EQ (ParameterFormats::frequencyToText (9999.0f), "10.00 kHz");
    EXPECT_EQ (ParameterFormats::frequencyToText (12.5f), "12 Hz");
    // Release time behaves differently from frequency: it already changes to seconds at 999.5,
    // where rounding would otherwise give "1000 ms".
    EXPECT_EQ (ParameterFormats::releaseToText (999.5f), "1.00 s");
    EXPECT_EQ (ParameterFormats::releaseToText (999.4f), "999 ms");
    EXPECT_EQ (ParameterFormats::gateThresholdToText (-95.99f), "Off");
    // The cut-off for "Off" lies between -95.99 and -95.98, so a value just above it prints as a
    // rounded -96.0 dB.
    EXPECT_EQ (ParameterFormats::gateThresholdToText (-95.98f), "-96.0 dB");
    EXPECT_EQ (ParameterFormats::gateThresholdToText (-0.01f), "0 dB (closed)");
    EXPECT_EQ (ParameterFormats::floorToText (-59.99f), juce::String::fromUTF8 ("-\xe2\x88\x9e"));
    EXPECT_EQ (ParameterFormats::floorToText (-59.98f), "-60 dB");
    EXPECT_EQ (ParameterFormats::percentToText (0.005f), "0"); // 0.5 rounds to even
}

using TextToValue = Fixture;

TEST_F (TextToValue, EveryFormatIncludingSnappingAndClamping)
{
    // Covers three stages. Parsing accepts a missing unit, any case, a decimal comma, and words
    // starting with "off". Clamping turns "250" percent into 1 and "2 s" into 1000 ms. Snapping
    // moves "-40.3" to -40.5 on the gate's 0.5 dB grid and "1234.6" to 1235 Hz.
    const TextCase cases[] = {
        { "fuzz", 0.3f, "30" }, { "fuzz", 0.3f, "30 %" }, { "fuzz", 0.0f, "abc" }, { "fuzz", 1.0f, "250" },
        { "volume", 6.0f, "+6 dB" }, { "volume", 1.2f, "1.23" }, { "volume", -3.5f, "  -3.5dB" },
        { "inHighFreq", 3200.0f, "3.2k" }, { "inHighFreq", 3200.0f, "3.2 kHz" }, { "inHighFreq", 3200.0f, "3200" },
        { "inMidFreq", 1235.0f, "1234.6" }, { "inHighFreq", 3200.0f, "3.2 KHZ" },
        { "gate", -96.0f, " OFF " }, { "gate", -96.0f, "offset" }, { "gate", -40.5f, "-40.3" }, { "gate", 0.0f, "0 dB (closed)" },
        { "inMidQ", 2.5f, "2,5" }, { "inMidQ", 1.5f, "1.5" }, { "outMidQ", 4.0f, "9" }, { "outMidQ", 0.4f, "0.1" },
        { "gateRelease", 1000.0f, "2 s" }, { "gateRelease", 500.0f, "0.5 s" }, { "gateRelease", 250.0f, "250 ms" },
        { "gateRelease", 250.0f, "250" }, { "gateRelease", 1000.0f, "1.00 s" },
        { "gateFloor", -60.0f, "-inf" }, { "gateFloor", -60.0f, "INF" }, { "gateFloor", -60.0f, "-\xe2\x88\x9e" },
        { "gateFloor", -24.0f, "-24 dB" },
    };

    // Compared with a tolerance because the value has been through the 0 to 1 scale and back,
    // which can cost a little float precision.
    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, juce::String::fromUTF8 (c.text)), c.value, 1.0e-4f) << c.id << " '" << c.text << "'";
}

// The words "nan" and "inf", in any case and after a sign, are no numbers: like any word
// they read as 0, except where a format gives them a meaning (the floor's "-inf" is its
// lowest value). A number in front of such a word still reads.
TEST (FormatFunctions, NanAndInfAreWordsNotNumbers)
{
    using namespace ParameterFormats;

    struct WordCase
    {
        // A plain function pointer, so one table can drive all the parsers. They return real units
        // with no range applied, which is why Q can give 0 here although its parameter starts at
        // 0.4.
        float (*fromText) (const juce::String&);
        const char* text;
        float value;
    };

    // The sign matters for the gate, where "-inf" is -96 but "+inf" is just a word, and not for
    // the floor, where either sign gives -60. The last rows check that a leading number and its
    // "k" survive a trailing word, and that text shorter than "nan" or "inf" is handled.
    const WordCase cases[] = {
        { percentFromText, "nan", 0.0f }, { percentFromText, " -NaN %", 0.0f }, { percentFromText, "+inf", 0.0f },
        { signedDbFromText, "inf dB", 0.0f }, { signedDbFromText, "-Infinity", 0.0f },
        { frequencyFromText, "nan kHz", 0.0f }, { frequencyFromText, "INF", 0.0f },
        { gateThresholdFromText, "nan", 0.0f }, { gateThresholdFromText, "-inf dB", -96.0f }, { gateThresholdFromText, "+inf", 0.0f },
        { qFromText, "NAN", 0.0f }, { qFromText, "inf", 0.0f },
        { releaseFromText, "nan ms", 0.0f }, { releaseFromText, "inf s", 0.0f },
        { floorFromText, "nan", 0.0f }, { floorFromText, "-inf", -60.0f }, { floorFromText, "+INF dB", -60.0f },
        { floorFromText, "-infinity", -60.0f },
        { percentFromText, "25 nan", 0.25f }, { signedDbFromText, "-3.5inf", -3.5f }, { frequencyFromText, "2.5k NaN", 2500.0f },
        { qFromText, "1,5 inf", 1.5f }, { percentFromText, "n", 0.0f }, { percentFromText, "  in", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.fromText (c.text), c.value) << "'" << c.text << "'";
}

// Through the host's text entry, for every parameter: "nan" and "inf" read as any other
// word would, never as a value that is not a number.
TEST_F (TextToValue, NanAndInfReadAsWordsForEveryParameter)
{
    const auto lowestFloorText = juce::String::fromUTF8 ("-\xe2\x88\x9e");

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);

        for (const juce::String text : { "nan", "-NaN", "inf", "-inf", "Infinity" })
        {
            const auto normalised = ranged->getValueForText (text);
            // Minus infinity has a meaning for two parameters: the floor's lowest value,
            // and a gate threshold that never closes the gate.
            const auto floorWord = ranged->paramID == ParamIds::gateFloor && text.containsIgnoreCase ("inf");
            // Exact match, unlike the floor's test: of the five words only "-inf" means "Off" to
            // the gate, while "inf" and "Infinity" count as ordinary words.
            const auto gateOff = ranged->paramID == ParamIds::gate && text == "-inf";
            // A NaN fails both comparisons, so this check rejects it as well as values outside the
            // range.
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << ranged->paramID << " '" << text << "'";
            // The expected value comes from the same parameter reading a neutral word, so the loop
            // needs no per-parameter table and also covers the switches and the mode list.
            EXPECT_EQ (normalised, ranged->getValueForText (floorWord ? lowestFloorText : (gateOff ? "Off" : "word")))
                << ranged->paramID << " '" << text << "'";
        }
    }
}

struct QCase
{
    float normalised;
    float q;
};

TEST (QMapping, RunsBackwardsFromNarrowToWideThroughTheDefault)
{
    // Each half of the travel is geometric, with the default 0.8 in the middle. A quarter of the
    // way is the geometric mean of 4 and 0.8, which is 0.8 * sqrt(5) or about 1.79; three quarters
    // is that of 0.8 and 0.4, about 0.57.
    const QCase cases[] = {
        { 0.0f, 4.0f }, { 0.25f, 0.8f * std::sqrt (5.0f) }, { 0.5f, 0.8f }, { 0.75f, 0.8f / std::sqrt (2.0f) }, { 1.0f, 0.4f },
    };

    const auto range = ParameterFormats::qRange();
    for (const auto& c : cases)
    {
        // Both directions are checked, since the range uses its own mapping functions and one
        // could change without the other.
        EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.q, 1.0e-5f) << c.normalised;
        EXPECT_NEAR (range.convertTo0to1 (c.q), c.normalised, 1.0e-5f) << c.q;
    }

    // Out-of-range widths clamp to the ends.
    EXPECT_FLOAT_EQ (ParameterFormats::qToNormalised (0.1f), 1.0f);
    // The scale is reversed, so a Q above the maximum lands on 0 and one below the minimum on 1.
    EXPECT_FLOAT_EQ (ParameterFormats::qToNormalised (10.0f), 0.0f);
}
}
