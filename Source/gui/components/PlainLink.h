#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The donation text link: a hyperlink that opens the donation page in the web
// browser and never shows a hover state.
class PlainLink : public juce::HyperlinkButton
{
public:
    PlainLink();
    ~PlainLink() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The donation page and the short form of its address, set when the plug-in is configured.
    static constexpr const char* donateUrl = VELMORANT_DONATE_URL;
    static constexpr const char* donateText = VELMORANT_DONATE_TEXT;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainLink)
};
