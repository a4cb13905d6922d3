#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// "RESET" button with a round icon; reads "UNDO" while the owner can undo a reset.
class ResetButton : public juce::Button
{
public:
    ResetButton();
    ~ResetButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // True while a reset can be undone; written by the owner, who repaints after.
    bool undoArmed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResetButton)
};
