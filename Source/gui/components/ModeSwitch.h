#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Three stacked pill switches choosing the fuzz type; exactly one is on.
// A click picks the row under the mouse and sets the parameter as one gesture.
class ModeSwitch : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    explicit ModeSwitch (juce::RangedAudioParameter& parameter);
    ~ModeSwitch() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The row whose switch is lit: 0 Germanium, 1 Silicon, 2 Tube.
    int getSelected() const noexcept { return selected; }

    // The row (0 ... 2) that a click at this height picks.
    int rowAt (float y) const;

private:
    juce::ParameterAttachment attachment;
    int selected = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSwitch)
};
