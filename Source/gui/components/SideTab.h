#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Vertical tab at a window edge that opens or closes an equaliser panel. Shows
// an arrow towards where the panel goes and the name, faded while the EQ is off.
class SideTab : public juce::Button
{
public:
    SideTab (const juce::String& tabText, bool rightSide);
    ~SideTab() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Written by the owner, who repaints the tab after.
    bool open = false;
    bool eqOn = true;

    const bool rightSide;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideTab)
};
