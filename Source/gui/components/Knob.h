#pragma once

#include "ValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A rotary control bound to one parameter, with an editable value read-out and a
// caption. Not a component: `setup` adds the three parts to the owner, which
// positions them in its own resized().
struct Knob
{
    Knob() = default;

    // Configures the knob and adds its slider, value box and caption to `parent`.
    // The caption is `fontSize` high, the value `fontSize` + 2.
    void setup (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                const juce::String& labelText, juce::LookAndFeel& lookAndFeel, ValueBox::Unit unit, float fontSize);

    // Shows the slider's current value in the value box.
    void showValue();

    juce::Slider slider;
    ValueBox valueBox;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (Knob)
};
