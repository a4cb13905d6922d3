#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The large effect on/off button. Toggle state on means bypassed.
class BypassButton : public juce::ToggleButton
{
public:
    BypassButton();
    ~BypassButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButton)
};
