#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's logo as a button, fitted into whatever box it is given.
class LogoButton : public juce::Button
{
public:
    LogoButton();
    ~LogoButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The embedded logo; null if it could not be decoded (the button then draws nothing).
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoButton)
};
