/*
 * A self-toggling button that draws a pill of fixed size at its centre, so larger bounds extend
 * the clickable area and not the picture.
 */
#include "EqSwitch.h"

#include "../PillSwitch.h"

namespace
{
    constexpr float boxWidth = 28.0f;
    constexpr float boxHeight = 16.0f;
    constexpr float switchInset = 0.75f;
}

EqSwitch::EqSwitch (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Clicking the switch does not take keyboard focus from another control.
    setMouseClickGrabsKeyboardFocus (false);
}

EqSwitch::~EqSwitch() = default;

void EqSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto box = juce::Rectangle<float> (boxWidth, boxHeight).withCentre (getLocalBounds().toFloat().getCentre());
    PillSwitch::draw (g, box, switchInset, getToggleState());
}
