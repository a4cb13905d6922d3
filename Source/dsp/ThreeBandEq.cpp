#include "ThreeBandEq.h"

void ThreeBandEq::attach (juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    static constexpr const char* suffixes[9] { "LowGain", "LowFreq", "MidGain", "MidFreq", "HighGain",
                                               "HighFreq", "Level", "MidQ", "EqOn" };

    for (int i = 0; i < 9; ++i)
        parameters[i] = state.getRawParameterValue (prefix + suffixes[i]);
}

void ThreeBandEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void ThreeBandEq::update() noexcept {}

float ThreeBandEq::nextLevel() noexcept
{
    return 1.0f;
}

float ThreeBandEq::process (int, float x) noexcept
{
    return x;
}
