#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The seven text formats of the plug-in's parameters: a unit label plus the
// value-to-text and text-to-value functions that hosts and generic editors use.
namespace ParameterFormats
{
    // Leading number of a text as juce::String::getDoubleValue reads it, in float; the
    // words "nan" and "inf" are not numbers, and text without a number gives 0.
    float leadingNumber (const juce::String& text);

    juce::String percentToText (float value);
    float percentFromText (const juce::String& text);

    juce::String signedDbToText (float value);
    float signedDbFromText (const juce::String& text);

    juce::String frequencyToText (float value);
    float frequencyFromText (const juce::String& text);

    juce::String gateThresholdToText (float value);
    float gateThresholdFromText (const juce::String& text);

    juce::String qToText (float value);
    float qFromText (const juce::String& text);

    juce::String releaseToText (float value);
    float releaseFromText (const juce::String& text);

    juce::String floorToText (float value);
    float floorFromText (const juce::String& text);

    // The seven formats, one per kind of continuous parameter.
    enum class Format
    {
        percent,
        signedDb,
        frequency,
        gateThreshold,
        q,
        release,
        floor
    };

    // The attribute set of a format: its label plus both text functions.
    juce::AudioParameterFloatAttributes attributes (Format format);

    // The mid-band width mapping: normalised 0 is Q 4.0, 0.5 is Q 0.8, 1 is Q 0.4.
    float qFromNormalised (float proportion);
    float qToNormalised (float q);
    juce::NormalisableRange<float> qRange();
}
