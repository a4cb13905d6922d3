#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Flat two-colour drawing of the rotary knobs and of the plain on/off toggle.
// Colours are the base scheme's; only these two drawing methods change.
class CleanLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CleanLookAndFeel() = default;
    ~CleanLookAndFeel() override;

    // Caption on the left, pill switch on the right; hover and press look the same.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Value arc (from the slider's "arcFrom" proportion to the value), body and pointer.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // Slider property holding the proportion of the travel from which the arc grows.
    static constexpr const char* arcFromProperty = "arcFrom";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CleanLookAndFeel)
};
