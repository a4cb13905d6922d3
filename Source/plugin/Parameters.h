#pragma once

#include "ParameterFormats.h"
#include "dsp/eq/EqParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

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

    // Equaliser parameters are the side's prefix plus one of the equaliser's suffixes.
    inline constexpr const char* inPrefix = "in";
    inline constexpr const char* outPrefix = "out";
    using EqParamIds::lowGain;
    using EqParamIds::lowFreq;
    using EqParamIds::midGain;
    using EqParamIds::midFreq;
    using EqParamIds::highGain;
    using EqParamIds::highFreq;
    using EqParamIds::level;
    using EqParamIds::midQ;
    using EqParamIds::eqOn;
}

namespace Parameters
{
    inline constexpr int count = 28;

    // The fuzz types, in the order of the "mode" choice.
    const juce::StringArray& modeNames();

    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // What an editor's knob needs to know of a continuous parameter besides its range
    // and texts: the format its typed values are read in, and whether its neutral
    // setting is the middle of the knob's travel (its value arc then grows from there).
    struct ControlDescription
    {
        ParameterFormats::Format format;
        bool neutralAtCentre;
    };

    // The description of the continuous parameter `id`, from the same declarations the
    // layout is created from; nothing for a switch, the mode or an unknown id.
    std::optional<ControlDescription> describeControl (const juce::String& id);
}
