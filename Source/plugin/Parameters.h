#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Identifiers of the 28 host parameters and the layout that creates them in host order.
namespace ParamIds
{
    inline constexpr const char* fuzz = "fuzz";
    inline constexpr const char* tone = "tone";
    inline constexpr const char* gate = "gate";
    inline constexpr const char* volume = "volume";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* autoGain = "autogain";
    inline constexpr const char* mode = "mode";
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* inMidQ = "inMidQ";
    inline constexpr const char* outMidQ = "outMidQ";
    inline constexpr const char* inEqOn = "inEqOn";
    inline constexpr const char* outEqOn = "outEqOn";
    inline constexpr const char* gateRelease = "gateRelease";
    inline constexpr const char* gateFloor = "gateFloor";

    // Equaliser parameters are the side's prefix plus one of these suffixes.
    inline constexpr const char* inPrefix = "in";
    inline constexpr const char* outPrefix = "out";
    inline constexpr const char* lowGain = "LowGain";
    inline constexpr const char* lowFreq = "LowFreq";
    inline constexpr const char* midGain = "MidGain";
    inline constexpr const char* midFreq = "MidFreq";
    inline constexpr const char* highGain = "HighGain";
    inline constexpr const char* highFreq = "HighFreq";
    inline constexpr const char* level = "Level";
    inline constexpr const char* midQ = "MidQ";
    inline constexpr const char* eqOn = "EqOn";
}

namespace Parameters
{
    inline constexpr int count = 28;

    // The fuzz types, in the order of the "mode" choice.
    const juce::StringArray& modeNames();

    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
}
