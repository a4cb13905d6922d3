/*
 * Draws toggles, rotary knobs, tooltips and the section titles of pop-up menus in the colours of
 * Palette and the face of uiFont. The drawing methods keep nothing between calls: a knob's angles
 * and a toggle's state come from the arguments, and the start of a knob's arc from a property of
 * the slider. For a tooltip, getTooltipBounds measures the text, finds the control under the mouse
 * and leaves the choice of side to placeTooltip, which depends on its arguments alone. Measuring
 * and painting share layoutTooltip, so the text wraps in the box as it was measured.
 */
#include "CleanLookAndFeel.h"

#include "GuiConstants.h"
#include "PillSwitch.h"

#include <cmath>
#include <optional>

namespace
{
    // Knob proportions, relative to the diameter of the drawing.
    constexpr float arcThickness = 0.052f;
    // A 100 px knob has a body radius of 36 px, while the inner edge of its arc lies at 46.9 - 2.6
    // = 44.3 px, which leaves a ring of about 8 px between them. Raising this or arcThickness
    // narrows that ring.
    constexpr float bodyRadius = 0.36f;
    constexpr float pointerThickness = 0.034f;
    // In radians. A knob whose value sits on the arc's origin draws no arc instead of a sliver.
    constexpr float minimumArcAngle = 0.01f;

    // Toggle geometry, in pixels.
    constexpr float toggleFontHeight = 18.0f;
    constexpr float textGap = 9.0f;
    constexpr float switchWidth = 40.0f;
    constexpr float switchHeight = 22.0f;
    constexpr float trailingGap = 2.0f;
    constexpr float contentHeight = 24.0f;
    constexpr float switchInset = 0.88f;

    // Tooltip geometry, in pixels.
    constexpr float tooltipFontHeight = 15.0f;
    // Longer text wraps here; with the padding on both sides that makes a box of about 230 + 16 =
    // 246 px.
    constexpr float tooltipMaxTextWidth = 230.0f;
    constexpr int tooltipPaddingX = 8;
    constexpr int tooltipPaddingY = 5;
    constexpr int tooltipGap = 4;
    constexpr float tooltipOutline = 1.0f;
    constexpr int mouseMargin = 8; // kept clear around the mouse when no control is known

    juce::TextLayout layoutTooltip (const juce::String& text)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::centredLeft);
        s.append (text, uiFont (tooltipFontHeight), Palette::ink);

        juce::TextLayout layout;
        // Balancing evens out the lines instead of leaving one short word on the last, so the
        // layout can come out narrower than the maximum; tooltipSize measures the result.
        layout.createLayoutWithBalancedLineLengths (s, tooltipMaxTextWidth);
        return layout;
    }

    // The area of the control under the mouse, in the coordinates of the component that
    // holds the tooltip window (the screen where the tooltip is a window of its own).
    std::optional<juce::Rectangle<int>> controlUnderMouse()
    {
        auto* control = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

        if (control == nullptr)
            return std::nullopt;

        // The search starts at the parent and looks for an ancestor that has the tooltip window as
        // a direct child, because the tooltip's bounds are set in that ancestor's coordinates.
        for (auto* holder = control->getParentComponent(); holder != nullptr; holder = holder->getParentComponent())
            for (auto* child : holder->getChildren())
                if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                    return holder->getLocalArea (control, control->getLocalBounds());

        return control->getScreenBounds();
    }
}

CleanLookAndFeel::CleanLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, Palette::background);
    setColour (juce::PopupMenu::textColourId, Palette::ink);
    setColour (juce::PopupMenu::headerTextColourId, Palette::caption);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::side);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::ink);
}

juce::Font CleanLookAndFeel::getPopupMenuFont()
{
    return uiFont (18.0f);
}

// A menu's section titles in the editor's face (a bold style of it would fall back to
// another face), smaller than the items and in the captions' colour.
void CleanLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    g.setFont (uiFont (14.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The limit of one line makes a long name get squeezed and then shortened, not wrapped into
    // the item below.
    g.drawFittedText (sectionName.toUpperCase(), area.withTrimmedLeft (8).withTrimmedRight (4), juce::Justification::bottomLeft, 1);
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
    // From glyph 0, -1 means all glyphs, and true counts white space, so a space at the end of the
    // caption widens the content.
    const float textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    const float contentWidth = textWidth + textGap + switchWidth + trailingGap;
    const float x0 = (w - contentWidth) * 0.5f;
    const float y0 = (h - contentHeight) * 0.5f;

    const float switchAreaWidth = juce::jmin (contentWidth, switchWidth);
    // The switch takes the last 40 px of the content, so both gaps, 9 + 2 = 11 px, lie between
    // caption and switch. In a 116 px button with a 50 px caption the content is 101 px wide and
    // starts at 7.5; the switch begins at 68.5.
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
    // Without the property the arc grows from the start of the travel; 0.5 makes it grow from the
    // middle, both ways.
    const auto arcFrom = (float) (double) slider.getProperties().getWithDefault (arcFromProperty, 0.0);
    const float travel = rotaryEndAngle - rotaryStartAngle;
    // JUCE measures these angles clockwise from twelve o'clock, in radians. With a travel from
    // 1.25 pi to 2.75 pi, position 0.5 gives 2 pi, straight up.
    const float toAngle = rotaryStartAngle + sliderPosProportional * travel;
    const float fromAngle = rotaryStartAngle + arcFrom * travel;

    // The shorter side sets the size, so the knob stays round and centred in an oblong area.
    const auto d = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;

    if (std::abs (toAngle - fromAngle) > minimumArcAngle)
    {
        const float thickness = arcThickness * d;
        // A stroke spreads half its thickness to each side of the path, and half a pixel is kept
        // for the smoothed edge: for d = 100 the radius is 46.9 and the outer edge 49.5, inside
        // the 50 available.
        const float radius = (d - thickness) * 0.5f - 0.5f;

        juce::Path arc;
        // The smaller angle goes first because the value may lie on either side of the arc's
        // origin.
        arc.addCentredArc (cx, cy, radius, radius, 0.0f,
                           juce::jmin (fromAngle, toAngle), juce::jmax (fromAngle, toAngle), true);

        g.setColour (Palette::ink);
        // Butt ends stop exactly at the two angles; round ones would run past the value.
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const float k = bodyRadius * d;
    const juce::Rectangle<float> body (cx - k, cy - k, 2.0f * k, 2.0f * k);

    g.setColour (Palette::background);
    g.fillEllipse (body);
    g.setColour (Palette::ink);
    g.drawEllipse (body.reduced (0.5f), 1.0f);

    // Sine for x and minus cosine for y, because angle 0 points up and y grows downwards. The
    // pointer ends on the rim of the body.
    g.drawLine (cx, cy, cx + k * std::sin (toAngle), cy - k * std::cos (toAngle), pointerThickness * d);
}

juce::Rectangle<int> CleanLookAndFeel::placeTooltip (juce::Point<int> size, juce::Rectangle<int> control,
                                                     juce::Rectangle<int> area)
{
    const int w = size.x;
    const int h = size.y;
    const int x = control.getCentreX() - w / 2;

    // With a box 30 px high and an area starting at 0, a control at y = 40 leaves the top at 40 -
    // 4 - 30 = 6, which fits; at y = 30 it would be -4, so the next side is tried. As the height
    // has been checked, the constraint only has to shift the box sideways.
    if (control.getY() - tooltipGap - h >= area.getY())
        return juce::Rectangle<int> (x, control.getY() - tooltipGap - h, w, h).constrainedWithin (area);

    if (control.getBottom() + tooltipGap + h <= area.getBottom())
        return juce::Rectangle<int> (x, control.getBottom() + tooltipGap, w, h).constrainedWithin (area);

    const int y = control.getCentreY() - h / 2;

    if (control.getRight() + tooltipGap + w <= area.getRight())
        return juce::Rectangle<int> (control.getRight() + tooltipGap, y, w, h).constrainedWithin (area);

    // The last choice, taken without a check for room; the constraint alone keeps the box inside
    // the area.
    return juce::Rectangle<int> (control.getX() - tooltipGap - w, y, w, h).constrainedWithin (area);
}

juce::Point<int> CleanLookAndFeel::tooltipSize (const juce::String& tipText)
{
    const auto layout = layoutTooltip (tipText);
    // Rounded up so that the inner rectangle drawTooltip gets by taking off the padding is never
    // narrower than the text: 120.3 becomes 121, the box 137, and 137 - 16 is 121 again.
    return { (int) std::ceil (layout.getWidth()) + 2 * tooltipPaddingX,
             (int) std::ceil (layout.getHeight()) + 2 * tooltipPaddingY };
}

juce::Rectangle<int> CleanLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mousePosition,
                                                         juce::Rectangle<int> parentArea)
{
    // With no control known, a 16 px square around the mouse stands in for it, so the tooltip
    // keeps clear of the pointer.
    const auto control = controlUnderMouse().value_or (juce::Rectangle<int> (mousePosition, mousePosition).expanded (mouseMargin));
    return placeTooltip (tooltipSize (tipText), control, parentArea);
}

void CleanLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (Palette::side);
    g.fillRect (bounds);
    g.setColour (Palette::caption);
    g.drawRect (bounds, tooltipOutline);

    layoutTooltip (text).draw (g, bounds.reduced ((float) tooltipPaddingX, (float) tooltipPaddingY));
}
