/*
 * Converts parameter values to display text and back, and maps Q to a control's travel. Each
 * format pairs two plain functions, which attributes wraps for a JUCE float parameter together
 * with a unit label. The reading functions share leadingNumber, so special words must be caught
 * before it is called. Text is rounded for display, so reading it back may give a slightly
 * different value.
 */
#include "ParameterFormats.h"

#include <cmath>

namespace ParameterFormats
{
namespace
{
    // Thresholds at which the texts switch, as the single-precision values they are compared with.
    constexpr float plusSignAbove = 0.04f;
    constexpr float gateOffAtOrBelow = -95.99f;
    constexpr float gateClosedAtOrAbove = -0.01f;
    constexpr float floorOffAtOrBelow = -59.99f;
    // From here rounding to whole milliseconds would give 1000, so the text changes to seconds;
    // 999.4 still reads "999 ms".
    constexpr float releaseSecondsFrom = 999.5f;

    constexpr float qCentre = 0.8f;
    constexpr float qMin = 0.4f;
    constexpr float qMax = 4.0f;
    constexpr float ln2 = 0.693147182f;
    constexpr float ln5 = 1.60943794f;

    const juce::String infinity = juce::String::fromUTF8 ("\xe2\x88\x9e"); // U+221E

    juce::AudioParameterFloatAttributes makeAttributes (const juce::String& label,
                                                        juce::String (*toText) (float),
                                                        float (*fromText) (const juce::String&))
    {
        // The plain function pointers are captured by value, so the lambdas depend on nothing that
        // ends with this call. The maximum text length passed by JUCE is ignored.
        return juce::AudioParameterFloatAttributes()
            .withLabel (label)
            .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
            .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
    }
}

float leadingNumber (const juce::String& text)
{
    // JUCE reads the words "nan" and "inf" (after a sign) as numbers. Here they are text
    // without a number, like any other word.
    const auto start = text.trimStart();
    // One sign is skipped so that "-inf" is caught as well as "inf".
    const auto unsignedStart = start.startsWithChar ('+') || start.startsWithChar ('-') ? start.substring (1) : start;

    if (unsignedStart.startsWithIgnoreCase ("nan") || unsignedStart.startsWithIgnoreCase ("inf"))
        return 0.0f;

    // Parsing stops at the first character that is not part of the number: "3.5 dB" gives 3.5, and
    // text without a number gives 0.
    return (float) text.getDoubleValue();
}

juce::String percentToText (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f));
}

float percentFromText (const juce::String& text)
{
    return leadingNumber (text) / 100.0f;
}

juce::String signedDbToText (float value)
{
    return (value > plusSignAbove ? "+" : "") + juce::String (value, 1) + " dB";
}

float signedDbFromText (const juce::String& text)
{
    return leadingNumber (text);
}

juce::String frequencyToText (float value)
{
    if (value >= 1000.0f)
    {
        const float kiloHertz = value / 1000.0f;
        // Two decimals below 10 kHz and one from there on: 1234 reads "1.23 kHz" and 12345 reads
        // "12.3 kHz".
        return juce::String (kiloHertz, value < 10000.0f ? 2 : 1) + " kHz";
    }

    return juce::String (juce::roundToInt (value)) + " Hz";
}

float frequencyFromText (const juce::String& text)
{
    const float number = leadingNumber (text);
    // "1.23 kHz" gives 1230 and "440 Hz" gives 440; a "k" anywhere in the text counts.
    return text.containsIgnoreCase ("k") ? number * 1000.0f : number;
}

juce::String gateThresholdToText (float value)
{
    if (value <= gateOffAtOrBelow)
        return "Off";
    if (value >= gateClosedAtOrAbove)
        return "0 dB (closed)";
    return juce::String (value, 1) + " dB";
}

float gateThresholdFromText (const juce::String& text)
{
    // A threshold of minus infinity never closes the gate: that is "Off".
    const auto trimmed = text.trim();
    // These words must be caught first, because leadingNumber would turn them into 0, which is the
    // closed end of the range.
    if (trimmed.startsWithIgnoreCase ("off") || trimmed.startsWithIgnoreCase ("-inf") || trimmed.startsWith (juce::String ("-") + infinity))
        return -96.0f;
    return leadingNumber (text);
}

juce::String qToText (float value)
{
    return juce::String (value, 2);
}

float qFromText (const juce::String& text)
{
    return leadingNumber (text.replace (",", "."));
}

juce::String releaseToText (float value)
{
    if (value >= releaseSecondsFrom)
        return "1.00 s";
    return juce::String (juce::roundToInt (value)) + " ms";
}

float releaseFromText (const juce::String& text)
{
    const float number = leadingNumber (text);
    // "250 ms" also contains an "s", so the second test keeps it from being read as seconds; "1.00
    // s" gives 1000.
    const bool inSeconds = text.containsIgnoreCase ("s") && ! text.containsIgnoreCase ("ms");
    return inSeconds ? number * 1000.0f : number;
}

juce::String floorToText (float value)
{
    if (value <= floorOffAtOrBelow)
        return "-" + infinity;
    return juce::String (juce::roundToInt (value)) + " dB";
}

float floorFromText (const juce::String& text)
{
    // Covers the text floorToText writes for the lowest setting; leadingNumber would read it as 0
    // dB.
    if (text.containsIgnoreCase ("inf") || text.contains (infinity))
        return -60.0f;
    return leadingNumber (text);
}

juce::AudioParameterFloatAttributes attributes (Format format)
{
    switch (format)
    {
        case Format::percent:       return makeAttributes ({}, percentToText, percentFromText);
        case Format::signedDb:      return makeAttributes ("dB", signedDbToText, signedDbFromText);
        case Format::frequency:     return makeAttributes ("Hz", frequencyToText, frequencyFromText);
        case Format::gateThreshold: return makeAttributes ("dB", gateThresholdToText, gateThresholdFromText);
        case Format::q:             return makeAttributes ({}, qToText, qFromText);
        case Format::release:       return makeAttributes ("ms", releaseToText, releaseFromText);
        case Format::floor:         return makeAttributes ("dB", floorToText, floorFromText);
    }

    // Reached only by a value outside the listed formats; it gives the function a result on every
    // path.
    return makeAttributes ({}, percentToText, percentFromText);
}

float qFromNormalised (float proportion)
{
    // Q falls as the proportion rises: 0 gives 0.8 * 5 = 4.0, 0.5 gives 0.8, and 1 gives 0.8 / 2 =
    // 0.4. Both halves meet at 0.8, so there is no jump in the middle.
    if (proportion <= 0.5f)
        return qCentre * std::pow (5.0f, 1.0f - 2.0f * proportion);
    return qCentre * std::exp2 (1.0f - 2.0f * proportion);
}

float qToNormalised (float q)
{
    // Limited by comparisons that NaN fails, so that it stays NaN rather than reading as 4.0.
    const float x = q < qMin ? qMin : (q > qMax ? qMax : q);
    // Each side of the centre has its own logarithmic span, the inverse of qFromNormalised. For
    // 4.0, ln 5 / ln 5 = 1 gives 0; for 0.4, -ln 2 / ln 2 = -1 gives 1. At 0.8 the logarithm is 0,
    // so either divisor gives 0.5.
    const float d = x < qCentre ? ln2 : ln5;
    return 0.5f - 0.5f * std::log (x / qCentre) / d;
}

juce::NormalisableRange<float> qRange()
{
    // The lambdas ignore the limits they are handed and use the constants above, so a changed
    // limit must also fit the factors 5 and 2 and their logarithms.
    return juce::NormalisableRange<float> (qMin, qMax,
                                           [] (float, float, float proportion) { return qFromNormalised (proportion); },
                                           [] (float, float, float value) { return qToNormalised (value); });
}
}
