#include "Parameters.h"

#include "ParameterFormats.h"

namespace Parameters
{
namespace
{
    using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    juce::NormalisableRange<float> linear (float min, float max, float interval)
    {
        return { min, max, interval };
    }

    // Skewed so that `centre` sits in the middle of the knob travel.
    juce::NormalisableRange<float> centred (float min, float max, float interval, float centre)
    {
        juce::NormalisableRange<float> range (min, max, interval);
        range.setSkewForCentre (centre);
        return range;
    }

    void addFloat (Params& params, const juce::String& id, int version, const juce::String& name,
                   juce::NormalisableRange<float> range, float defaultValue,
                   juce::AudioParameterFloatAttributes attributes)
    {
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, version }, name, range, defaultValue, attributes));
    }

    void addBool (Params& params, const juce::String& id, int version, const juce::String& name, bool defaultValue)
    {
        params.push_back (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { id, version }, name, defaultValue));
    }

    struct EqSide
    {
        const char* idPrefix;
        const char* namePrefix;
        float highShelfDefault;
    };

    // The seven gain, frequency and level parameters of one equaliser side.
    void addEqualiserFamily (Params& params, const EqSide& side)
    {
        const juce::String id (side.idPrefix);
        const juce::String name (side.namePrefix);

        addFloat (params, (id + ParamIds::lowGain), 1, name + " Low Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, ParameterFormats::signedDb());
        addFloat (params, (id + ParamIds::lowFreq), 1, name + " Low Freq", centred (30.0f, 500.0f, 1.0f, 120.0f), 100.0f, ParameterFormats::frequency());
        addFloat (params, (id + ParamIds::midGain), 1, name + " Mid Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, ParameterFormats::signedDb());
        addFloat (params, (id + ParamIds::midFreq), 1, name + " Mid Freq", centred (200.0f, 5000.0f, 1.0f, 1000.0f), 800.0f, ParameterFormats::frequency());
        addFloat (params, (id + ParamIds::highGain), 1, name + " High Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, ParameterFormats::signedDb());
        addFloat (params, (id + ParamIds::highFreq), 1, name + " High Freq", centred (1000.0f, 16000.0f, 1.0f, 4000.0f), side.highShelfDefault, ParameterFormats::frequency());
        addFloat (params, (id + ParamIds::level), 1, name + " EQ Level", linear (-15.0f, 15.0f, 0.1f), 0.0f, ParameterFormats::signedDb());
    }
}

const juce::StringArray& modeNames()
{
    static const juce::StringArray names { "Germanium", "Silicon", "Tube" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    Params params;

    addFloat (params, ParamIds::fuzz, 1, "Fuzz", linear (0.0f, 1.0f, 0.0f), 0.3f, ParameterFormats::percent());
    addFloat (params, ParamIds::tone, 1, "Tone", linear (0.0f, 1.0f, 0.0f), 0.5f, ParameterFormats::percent());
    addFloat (params, ParamIds::gate, 1, "Gate", linear (-96.0f, 0.0f, 0.5f), -96.0f, ParameterFormats::gateThreshold());
    addFloat (params, ParamIds::volume, 1, "Volume", linear (-36.0f, 12.0f, 0.1f), 0.0f, ParameterFormats::signedDb());
    addFloat (params, ParamIds::mix, 1, "Mix", linear (0.0f, 1.0f, 0.0f), 1.0f, ParameterFormats::percent());
    addBool (params, ParamIds::autoGain, 1, "Auto Gain", true);

    for (const auto& side : { EqSide { ParamIds::inPrefix, "In", 3000.0f }, EqSide { ParamIds::outPrefix, "Out", 5000.0f } })
        addEqualiserFamily (params, side);

    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParamIds::mode, 1 }, "Mode", modeNames(), 0));
    addBool (params, ParamIds::bypass, 1, "Bypass", false);
    addFloat (params, ParamIds::inMidQ, 2, "In Mid Q", ParameterFormats::qRange(), 0.8f, ParameterFormats::q());
    addFloat (params, ParamIds::outMidQ, 2, "Out Mid Q", ParameterFormats::qRange(), 0.8f, ParameterFormats::q());
    addBool (params, ParamIds::inEqOn, 3, "In EQ On", true);
    addBool (params, ParamIds::outEqOn, 3, "Out EQ On", true);
    addFloat (params, ParamIds::gateRelease, 4, "Gate Release", centred (10.0f, 1000.0f, 1.0f, 120.0f), 120.0f, ParameterFormats::release());
    addFloat (params, ParamIds::gateFloor, 4, "Gate Floor", linear (-60.0f, 0.0f, 1.0f), -60.0f, ParameterFormats::floor());

    return { params.begin(), params.end() };
}
}
