#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Flat two-colour drawing of the rotary knobs and of the plain on/off toggle, the
// editor's tooltips, and pop-up menus in the editor's colours and face. Other colours
// are the base scheme's; only these drawing methods change.
class CleanLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CleanLookAndFeel();
    ~CleanLookAndFeel() override;

    // Caption on the left, pill switch on the right; hover and press look the same.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Value arc (from the slider's "arcFrom" proportion to the value), body and pointer.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // Tooltips in the editor's colours and face, placed above the control they describe
    // (below it where there is no room above), so that they never hide it.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> mousePosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // The size of the tooltip box for a text.
    static juce::Point<int> tooltipSize (const juce::String& tipText);

    // Where a tooltip goes: above `control` if it fits in `area`, else below it, else
    // beside it; centred on the control and kept inside `area`.
    static juce::Rectangle<int> placeTooltip (juce::Point<int> size, juce::Rectangle<int> control,
                                              juce::Rectangle<int> area);

    // Slider property holding the proportion of the travel from which the arc grows.
    static constexpr const char* arcFromProperty = "arcFrom";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CleanLookAndFeel)
};
