#include "CleanLookAndFeel.h"

#include "GuiConstants.h"
#include "PillSwitch.h"

#include <cmath>

namespace
{
    // Knob proportions, relative to the diameter of the drawing.
    constexpr float arcThickness = 0.052f;
    constexpr float bodyRadius = 0.36f;
    constexpr float pointerThickness = 0.034f;
    constexpr float minimumArcAngle = 0.01f;

    // Toggle geometry, in pixels.
    constexpr float toggleFontHeight = 18.0f;
    constexpr float textGap = 9.0f;
    constexpr float switchWidth = 40.0f;
    constexpr float switchHeight = 22.0f;
    constexpr float trailingGap = 2.0f;
    constexpr float contentHeight = 24.0f;
    constexpr float switchInset = 0.88f;
}

CleanLookAndFeel::~CleanLookAndFeel() = default;

void CleanLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto font = uiFont (toggleFontHeight);
    const auto text = button.getButtonText();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const float textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    const float contentWidth = textWidth + textGap + switchWidth + trailingGap;
    const float x0 = (w - contentWidth) * 0.5f;
    const float y0 = (h - contentHeight) * 0.5f;

    const float switchAreaWidth = juce::jmin (contentWidth, switchWidth);
    const juce::Rectangle<float> switchArea (x0 + contentWidth - switchAreaWidth, y0, switchAreaWidth, contentHeight);
    const auto box = juce::Rectangle<float> (switchWidth, switchHeight).withCentre (switchArea.getCentre());

    PillSwitch::draw (g, box, switchInset, button.getToggleState());

    g.setColour (Palette::caption);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (x0, y0, contentWidth - switchAreaWidth, contentHeight),
                juce::Justification::centredLeft, false);
}

void CleanLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    const auto arcFrom = (float) (double) slider.getProperties().getWithDefault (arcFromProperty, 0.0);
    const float travel = rotaryEndAngle - rotaryStartAngle;
    const float toAngle = rotaryStartAngle + sliderPosProportional * travel;
    const float fromAngle = rotaryStartAngle + arcFrom * travel;

    const auto d = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;

    if (std::abs (toAngle - fromAngle) > minimumArcAngle)
    {
        const float thickness = arcThickness * d;
        const float radius = (d - thickness) * 0.5f - 0.5f;

        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f,
                           juce::jmin (fromAngle, toAngle), juce::jmax (fromAngle, toAngle), true);

        g.setColour (Palette::ink);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const float k = bodyRadius * d;
    const juce::Rectangle<float> body (cx - k, cy - k, 2.0f * k, 2.0f * k);

    g.setColour (Palette::background);
    g.fillEllipse (body);
    g.setColour (Palette::ink);
    g.drawEllipse (body.reduced (0.5f), 1.0f);

    g.drawLine (cx, cy, cx + k * std::sin (toAngle), cy - k * std::cos (toAngle), pointerThickness * d);
}
