#pragma once

#include "ValueBox.h"
#include "plugin/ParameterFormats.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A rotary control bound to one parameter, with an editable value read-out and a
// caption. Not a component: `setup` adds the three parts to the owner, which
// positions them in its own resized().
struct Knob
{
    Knob() = default;

    // Configures the knob and adds its slider, value box and caption to `parent`.
    // The caption is `fontSize` high, the value `fontSize` + 2. How typed values are
    // read and where the value arc starts come from the parameter's declaration.
    void setup (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                const juce::String& labelText, juce::LookAndFeel& lookAndFeel, float fontSize);

    // The unit typed values of a parameter declared in `format` are read in.
    static ValueBox::Unit unitFor (ParameterFormats::Format format) noexcept;

    // Shows the slider's current value in the value box.
    void showValue();

    juce::Slider slider;
    ValueBox valueBox;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (Knob)
};
