#pragma once

#include <juce_graphics/juce_graphics.h>

// The typeface every text of the editor is drawn with: the system's "Avenir Next
// Condensed" in its "Demi Bold" style where that is installed, otherwise the condensed
// demi-bold face compiled into the plug-in (Resources/fonts). Loaded once and shared:
// whoever holds a juce::SharedResourcePointer<UiTypeface> keeps it loaded, and each
// font made from it carries the typeface itself, so no lookup by name is involved.
class UiTypeface
{
public:
    UiTypeface();
    ~UiTypeface();

    // A font of this typeface at the given height.
    juce::Font fontOfHeight (float height) const;

    // The face compiled into the plug-in; null where the system face is used.
    const juce::Typeface::Ptr embedded;

    static constexpr const char* systemName = "Avenir Next Condensed";
    static constexpr const char* systemStyle = "Demi Bold";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiTypeface)
};
