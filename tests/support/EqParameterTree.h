/*
 * Builds the whole parameter tree in the constructor's initialiser, so an equaliser can look up
 * its parameters by ID as soon as the object exists. The constructor pairs each settings struct
 * with its ID prefix, and layout() turns every pair into ranged parameters that start at those
 * settings. The rest of the processor interface is inert: no audio is changed, and the state calls
 * store and restore nothing.
 */
#pragma once

#include "support/EqReference.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A stand-in for the plug-in: a processor whose parameter tree holds only the nine
// parameters of each equaliser side ("in" and "out" followed by "LowGain" ...
// "EqOn"), starting at the given settings, for equalisers to attach to without the
// plug-in. Values are stored straight into the parameters' atomics by the tests.
class EqParameterTree : public juce::AudioProcessor
{
public:
    EqParameterTree (const EqReference::Settings& in, const EqReference::Settings& out)
        : apvts (*this, nullptr, "PARAMS", layout ({ { "in", in }, { "out", out } }))
    {
    }

    const juce::String getName() const override { return "EqParameterTree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;

private:
    struct Side
    {
        const char* prefix;
        EqReference::Settings settings;
    };

    // Static because it runs while apvts is still being constructed. The sides are added in list
    // order, so the nine "in" parameters come before the nine "out" ones, and the two differing
    // prefixes keep the IDs unique.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout (std::initializer_list<Side> sides)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;

        for (const auto& side : sides)
        {
            const juce::String prefix (side.prefix);
            const auto& s = side.settings;
            // The setting becomes the parameter's default, which is also its first value. With the
            // default settings and prefix "in", the "MidFreq" call gives "inMidFreq" at 800 in a
            // linear range of 20 to 20000.
            const auto add = [&] (const char* suffix, float min, float max, double value)
            {
                parameters.add (std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID { prefix + suffix, 1 }, prefix + suffix,
                    juce::NormalisableRange<float> (min, max), (float) value));
            };

            add ("LowGain", -15.0f, 15.0f, s.gain[0]);
            add ("LowFreq", 20.0f, 20000.0f, s.freq[0]);
            add ("MidGain", -15.0f, 15.0f, s.gain[1]);
            add ("MidFreq", 20.0f, 20000.0f, s.freq[1]);
            add ("HighGain", -15.0f, 15.0f, s.gain[2]);
            add ("HighFreq", 20.0f, 20000.0f, s.freq[2]);
            add ("Level", -15.0f, 15.0f, s.level);
            add ("MidQ", 0.1f, 10.0f, s.q);
            parameters.add (std::make_unique<juce::AudioParameterBool> (
                juce::ParameterID { prefix + "EqOn", 1 }, prefix + "EqOn", s.on));
        }

        return parameters;
    }
};
