/*
 * Paints one of two looks by toggle state: white text on a solid caption-coloured face, or, when
 * bypassed, caption-coloured text on a background-coloured face.
 */
#include "BypassButton.h"

#include "../GuiConstants.h"

namespace
{
    constexpr float insetUp = 1.0f;
    constexpr float insetDown = 2.5f;
    constexpr float outlineInset = 1.5f;
    constexpr float corner = 12.0f;
    constexpr float outlineThickness = 3.0f;
}

BypassButton::BypassButton()
    : juce::ToggleButton ("On/Off")
{
}

BypassButton::~BypassButton() = default;

void BypassButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const float inset = shouldDrawButtonAsDown ? insetDown : insetUp;
    // outlineInset is half the outline's thickness, so the stroke's outer edge lies `inset` inside
    // the bounds: 1 px normally, 2.5 px while pressed.
    const auto area = getLocalBounds().toFloat().reduced (inset).reduced (outlineInset);
    const bool bypassed = getToggleState();

    g.setColour (bypassed ? Palette::background : Palette::caption);
    g.fillRoundedRectangle (area, corner);

    g.setColour (Palette::caption);
    g.drawRoundedRectangle (area, corner, outlineThickness);

    g.setColour (bypassed ? Palette::caption : juce::Colours::white);
    g.setFont (uiFont (29.0f));
    g.drawText (bypassed ? "BYPASSED" : "FUZZ ON", area, juce::Justification::centred, true);
}
