/*
 * Paints a vertical tab with an arrow at the top and the button text turned to read upwards. The
 * two flags set by the owner choose the arrow's direction and the text's strength; hover and press
 * leave the look unchanged.
 */
#include "SideTab.h"

#include "../GuiConstants.h"

namespace
{
    constexpr float arrowTop = 16.0f;
    constexpr float arrowBottom = 28.0f;
    constexpr float arrowTip = 22.0f;
    constexpr float arrowEdgeOffset = 4.0f;
    constexpr float arrowTipOffset = 5.0f;
    constexpr float textSpan = 240.0f;
    constexpr float fadedTextAlpha = 0.4f;
    constexpr float textKerning = 0.08f;
}

SideTab::SideTab (const juce::String& tabText, bool isOnRightSide)
    : juce::Button (tabText),
      rightSide (isOnRightSide)
{
}

SideTab::~SideTab() = default;

void SideTab::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float cx = w / 2.0f;

    g.fillAll (Palette::side);

    // An open tab points to its own side and a closed one away from it: on the right, open gives a
    // right arrow; on the left, open gives a left arrow.
    const bool pointsRight = open == rightSide;
    const float edgeX = pointsRight ? cx - arrowEdgeOffset : cx + arrowEdgeOffset;
    const float tipX = pointsRight ? cx + arrowTipOffset : cx - arrowTipOffset;

    juce::Path arrow;
    arrow.addTriangle (edgeX, arrowTop, edgeX, arrowBottom, tipX, arrowTip);
    g.setColour (Palette::caption);
    g.fillPath (arrow);

    const float span = juce::jmin (h, textSpan);
    g.setColour (eqOn ? Palette::caption : Palette::caption.withAlpha (fadedTextAlpha));
    g.setFont (uiFont (17.0f).withExtraKerningFactor (textKerning));

    // Confines the rotation to the text by restoring the graphics state at the end of the method.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, span / 2.0f));
    // The box is laid out lying down, span wide and w high, around the same point the rotation
    // turns about, so it ends up upright within the tab's width.
    g.drawText (getButtonText(), juce::Rectangle<float> (cx - span / 2.0f, span / 2.0f - w / 2.0f, span, w),
                juce::Justification::centred, true);
}
