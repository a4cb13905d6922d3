/*
 * Derives the whole drawing from the track's height: half of it is the corner radius, which in
 * turn sets the thumb's size and its distance from the track's end.
 */
#include "PillSwitch.h"

#include "GuiConstants.h"

namespace PillSwitch
{
void draw (juce::Graphics& g, juce::Rectangle<float> box, float inset, bool on)
{
    static constexpr float thumbToCorner = 0.64f;

    const auto trackArea = box.reduced (inset);
    const float corner = trackArea.getHeight() * 0.5f;

    if (on)
    {
        g.setColour (Palette::caption);
        g.fillRoundedRectangle (trackArea, corner);
    }

    g.setColour (Palette::caption);
    // The stroke is centred on the track's edge, so at twice the inset its outer side just touches
    // the box.
    g.drawRoundedRectangle (trackArea, corner, 2.0f * inset);

    const float thumbRadius = thumbToCorner * corner;
    const float thumbX = on ? trackArea.getRight() - corner : trackArea.getX() + corner;
    const float thumbY = trackArea.getY() + corner;

    g.setColour (on ? juce::Colours::white : Palette::caption);
    g.fillEllipse (thumbX - thumbRadius, thumbY - thumbRadius, 2.0f * thumbRadius, 2.0f * thumbRadius);
}
}
