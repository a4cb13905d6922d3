/*
 * Paints a ring and dot above a strip of text. undoArmed, which is only read here, selects the
 * ring's fill and thickness and the word, while pressing only shrinks the dot.
 */
#include "ResetButton.h"

#include "../GuiConstants.h"

namespace
{
    constexpr float textStripHeight = 24.0f;
    constexpr float ringDiameter = 20.0f;
    constexpr float ringThicknessArmed = 3.0f;
    constexpr float ringThickness = 1.8f;
    constexpr float dotDiameterDown = 5.6f;
    constexpr float dotDiameter = 7.6f;
}

ResetButton::ResetButton()
    : juce::Button ("RESET")
{
}

ResetButton::~ResetButton() = default;

void ResetButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The text strip takes its height first and the ring is centred in the rest: at a height of 60
    // the centre lies at y = 18.
    const float t = juce::jmin (h, textStripHeight);
    const juce::Point<float> centre (w / 2.0f, (h - t) / 2.0f);

    const auto ring = juce::Rectangle<float> (ringDiameter, ringDiameter).withCentre (centre);
    g.setColour (undoArmed ? Palette::side : Palette::background);
    g.fillEllipse (ring);
    g.setColour (Palette::caption);
    g.drawEllipse (ring, undoArmed ? ringThicknessArmed : ringThickness);

    const float dot = shouldDrawButtonAsDown ? dotDiameterDown : dotDiameter;
    // The dot uses the caption colour still set from the ring's outline.
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (centre));

    g.setFont (uiFont (18.0f));
    g.drawText (undoArmed ? "UNDO" : "RESET", juce::Rectangle<float> (0.0f, h - t, w, t),
                juce::Justification::centred, true);
}
