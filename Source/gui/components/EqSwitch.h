#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small pill switch turning one equaliser on or off.
class EqSwitch : public juce::Button
{
public:
    explicit EqSwitch (const juce::String& name);
    ~EqSwitch() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqSwitch)
};
