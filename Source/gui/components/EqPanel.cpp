/*
 * Lays out and paints the equaliser panel from one set of integer measurements. computeRows()
 * derives them from the current size, and resized(), paint() and getMidCurveArea() each call it
 * afresh, so controls, labels and icons agree without cached geometry. The knobs are bound to
 * parameters in the constructor; the width knob also triggers a repaint of the mid icon, whose
 * shape is read from its slider during painting. Two separate flags control fading: `dimmed` for
 * knobs and icons, `eqOn` for the painted text.
 */
#include "EqPanel.h"

#include "../GuiConstants.h"
#include "plugin/Parameters.h"

#include <cmath>

namespace
{
    constexpr int sideMargin = 12;
    constexpr int verticalMargin = 8;
    constexpr int maxHeaderHeight = 52;
    constexpr int titleHeight = 28;
    constexpr int subtitleHeight = 18;
    constexpr int numRows = 4;
    constexpr int maxRowHeight = 111;
    // Height a row needs besides its knob: 6 inset, 19 value box, 16 caption and 4 spare.
    constexpr int knobSpace = 45;
    // Equals knobSpace + widthKnobSize, which puts the small knob's centre level with the large
    // ones: in a 111 px row both centres are 39 px below the row's top.
    constexpr int widthKnobSpace = 79;
    constexpr int rowInset = 6;
    constexpr int labelColumnWidth = 38;
    constexpr int bandColumnWidth = 70;
    constexpr int valueBoxHeight = 19;
    constexpr int captionHeight = 16;
    constexpr int levelValueBoxWidth = 126;
    constexpr int widthKnobSize = 34;
    constexpr int widthCaptionHeight = 15;

    constexpr int curveLeft = 12;
    constexpr int curveWidth = 33;
    constexpr int curveHeight = 20;
    constexpr int curveSegments = 48;
    // With curveSpan this maps height 0 to 18.5 and height 1 to 2 px below the icon's top, leaving
    // room for the stroke within curveHeight.
    constexpr float curveBaseline = 18.5f;
    constexpr float curveSpan = 16.5f;
    constexpr float curveThickness = 1.7f;
    // Steep enough for the shelves to look flat at both ends: the low shelf falls from about 0.999
    // at u = 0 to 0.001 at u = 1.
    constexpr float shelfSteepness = 15.0f;

    constexpr float fontSize = 15.0f;
    constexpr float dimmedAlpha = 0.42f;
    constexpr float fadedTextAlpha = 0.4f;
    // The type matters: Colour::withAlpha() reads a uint8 as 0 to 255 and a float as 0 to 1. 0x6B
    // is 107 / 255, about 0.42, which matches dimmedAlpha.
    constexpr juce::uint8 subtitleAlpha = 0xBF;
    constexpr juce::uint8 fadedSubtitleAlpha = 0x59;
    constexpr juce::uint8 dimmedCurveAlpha = 0x6B;

    const char* const rowNames[numRows] { "LOW", "MID", "HIGH", "TRIM" };

    struct PanelKnob
    {
        const char* suffix;
        const char* caption;
    };

    // The order is that of `knobs`, and resized() relies on it by index: gain and frequency for
    // each band, then level. Each suffix follows the panel's prefix to form the parameter ID.
    const PanelKnob panelKnobs[7] {
        { ParamIds::lowGain, "GAIN" },
        { ParamIds::lowFreq, "FREQ" },
        { ParamIds::midGain, "GAIN" },
        { ParamIds::midFreq, "FREQ" },
        { ParamIds::highGain, "GAIN" },
        { ParamIds::highFreq, "FREQ" },
        { ParamIds::level, "LEVEL" },
    };

    // Height of a band icon (0 ... 1) at u (0 ... 1) across it.
    float lowShelf (float u) { return 1.0f / (1.0f + std::exp ((u - 0.5f) * shelfSteepness)); }
    // The low shelf's mirror image, since the logistic curve is symmetrical about u = 0.5.
    float highShelf (float u) { return 1.0f - lowShelf (u); }

    // `s` is the distance from the centre at which the bell has dropped to one half. It is 0.125
    // at q = 0.8, where both exponents agree and the width does not jump; q = 0.4 gives about 0.27
    // and q = 3.2 about 0.054. q must be above zero.
    float bell (float u, float q)
    {
        const float p = q < 0.8f ? 1.1f : 0.6f;
        const float s = 0.125f * std::pow (0.8f / q, p);
        return 1.0f / (1.0f + std::pow (std::abs ((u - 0.5f) / s), 2.6f));
    }
}

EqPanel::EqPanel (juce::AudioProcessorValueTreeState& state, const juce::String& prefix,
                  const juce::String& panelTitle, const juce::String& panelSubtitle, juce::LookAndFeel& knobLookAndFeel)
    : title (panelTitle),
      subtitle (panelSubtitle)
{
    for (int i = 0; i < 7; ++i)
        knobs[i].setup (*this, state, prefix + panelKnobs[i].suffix, panelKnobs[i].caption, knobLookAndFeel, fontSize);

    widthKnob.setup (*this, state, prefix + ParamIds::midQ, "Q", knobLookAndFeel, fontSize);
    widthKnob.slider.setComponentID ("knob:" + prefix + ParamIds::midQ);
    widthKnob.slider.setTooltip ("Mid width: left = narrow, right = wide. Double-click for the middle.");
    // Has to follow setup(), which makes the box visible.
    widthKnob.valueBox.setVisible (false);
    // Replaces the handler setup() installed, which would refresh the hidden read-out, so this
    // line must also come after it.
    widthKnob.slider.onValueChange = [this] { repaint (getMidCurveArea()); };
}

EqPanel::~EqPanel()
{
    // The look and feel is borrowed from the owner, so the sliders let go of it before they are
    // destroyed.
    widthKnob.slider.setLookAndFeel (nullptr);

    for (auto& knob : knobs)
        knob.slider.setLookAndFeel (nullptr);
}

void EqPanel::setDimmed (bool shouldDim)
{
    dimmed = shouldDim;
    const float alpha = shouldDim ? dimmedAlpha : 1.0f;

    const auto fade = [alpha] (Knob& knob)
    {
        knob.slider.setAlpha (alpha);
        knob.valueBox.setAlpha (alpha);
        knob.label.setAlpha (alpha);
    };

    fade (widthKnob);
    // The icons are painted by the panel and not by child components, so they need a repaint to
    // pick up `dimmed`.
    repaint();

    for (auto& knob : knobs)
        fade (knob);
}

// A panel 512 px high has 496 px of content: 52 for the header and 444 for the rows, so each row
// is 111 and each large knob 66. The division rounds down, and up to three left-over pixels stay
// empty below the last row.
EqPanel::Rows EqPanel::computeRows() const
{
    Rows rows;
    rows.contentWidth = juce::jmax (getWidth() - 2 * sideMargin, 0);
    rows.contentHeight = juce::jmax (getHeight() - 2 * verticalMargin, 0);
    rows.headerHeight = juce::jmin (rows.contentHeight, maxHeaderHeight);
    rows.rowsHeight = rows.contentHeight - rows.headerHeight;
    rows.rowHeight = rows.rowsHeight / numRows;
    rows.knobSize = juce::jmin (rows.rowHeight, maxRowHeight) - knobSpace;
    rows.widthKnobOffset = (juce::jmin (rows.rowHeight, maxRowHeight) - widthKnobSpace) / 2;

    int y = verticalMargin + rows.headerHeight;
    int remaining = rows.rowsHeight;

    for (int i = 0; i < numRows; ++i)
    {
        rows.top[i] = y;
        rows.height[i] = juce::jmin (rows.rowHeight, remaining);
        y += rows.height[i];
        remaining -= rows.height[i];
    }

    return rows;
}

int EqPanel::curvePosition (const Rows& rows, int band) const
{
    // Top of a band's icon, close to the middle of its row, as an eighth of all rows is half of
    // one. In the 512 px panel the mid row starts at 171 and its icon at 52 + 9 + 111 + 55 = 227.
    return rows.headerHeight + 9 + band * rows.rowHeight + rows.rowsHeight / 8;
}

juce::Rectangle<int> EqPanel::getMidCurveArea() const
{
    // Shares curvePosition() with paintCurve(); if the two used different positions, turning the
    // width knob would leave a stale icon.
    return juce::Rectangle<int> (curveLeft, curvePosition (computeRows(), 1), curveWidth, curveHeight)
        .getIntersection (getLocalBounds());
}

// Gain sits beside the label column and frequency at the right edge. With 250 px of content the
// columns start at 50 and 192, each 70 wide. In a narrow panel gain takes its width first and
// frequency gets what is left.
void EqPanel::layoutBand (const Rows& rows, int row, Knob& gain, Knob& frequency)
{
    const int x0 = sideMargin;
    const int t = rows.top[row] + rowInset;
    const int r = juce::jmax (rows.height[row] - rowInset, 0);
    const int o = x0 + juce::jmin (rows.contentWidth, labelColumnWidth);
    const int m = rows.contentWidth - juce::jmin (rows.contentWidth, labelColumnWidth);
    const int e = rows.knobSize;

    const int gw = juce::jmin (m, bandColumnWidth);
    const int fw = juce::jmin (m - gw, bandColumnWidth);

    // Stacks knob, value box and caption from the top, giving each what the one before left over.
    // In a 111 px row `r` is 105: the knob takes 66, the box 19 and the caption 16.
    const auto place = [&] (Knob& knob, int columnX, int columnWidth)
    {
        const int k = juce::jmin (r, e);
        knob.slider.setBounds (columnX + (columnWidth - e) / 2, t + (k - e) / 2, e, e);
        const int v = juce::jmin (r - k, valueBoxHeight);
        knob.valueBox.setBounds (columnX, t + k - (valueBoxHeight - v) / 2, columnWidth, valueBoxHeight);
        knob.label.setBounds (columnX, t + k + v, columnWidth, juce::jmin (r - k - v, captionHeight));
    };

    place (gain, o, gw);
    place (frequency, x0 + rows.contentWidth - fw, fw);

    if (row == 1)
    {
        const int dq = rows.widthKnobOffset;
        // Centres the width knob in the gap between the columns: for a gap from 120 to 192 it
        // starts at 139 and is centred on 156.
        const int qx = o + gw + (m - gw - fw) / 2 - widthKnobSize / 2;
        widthKnob.slider.setBounds (qx, t + dq, widthKnobSize, widthKnobSize);
        widthKnob.valueBox.setBounds (qx, t + dq + widthKnobSize, widthKnobSize, 0);
        widthKnob.label.setBounds (qx, t + dq + widthKnobSize, widthKnobSize, widthCaptionHeight);
    }
}

void EqPanel::resized()
{
    const auto rows = computeRows();

    layoutBand (rows, 0, knobs[0], knobs[1]);
    layoutBand (rows, 1, knobs[2], knobs[3]);
    layoutBand (rows, 2, knobs[4], knobs[5]);

    // The level knob follows the same vertical stacking as the bands, but is centred across all
    // the space beside the label, with a wider value box.
    const int t = rows.top[3] + rowInset;
    const int r = juce::jmax (rows.height[3] - rowInset, 0);
    const int o = sideMargin + juce::jmin (rows.contentWidth, labelColumnWidth);
    const int m = rows.contentWidth - juce::jmin (rows.contentWidth, labelColumnWidth);
    const int e = rows.knobSize;
    const int k = juce::jmin (r, e);
    const int v = juce::jmin (r - k, valueBoxHeight);
    const int vw = juce::jmin (m, levelValueBoxWidth);

    auto& level = knobs[6];
    level.slider.setBounds (o + (m - e) / 2, t + (k - e) / 2, e, e);
    level.valueBox.setBounds (o + (m - vw) / 2, t + k - (valueBoxHeight - v) / 2, vw, valueBoxHeight);
    level.label.setBounds (o, t + k + v, m, juce::jmin (r - k - v, captionHeight));
}

void EqPanel::paintCurve (juce::Graphics& g, const Rows& rows, int band) const
{
    const auto c = (float) curvePosition (rows, band);
    const auto q = (float) widthKnob.slider.getValue();

    const auto height = [band, q] (float u)
    {
        if (band == 0)
            return lowShelf (u);
        if (band == 2)
            return highShelf (u);
        return bell (u, q);
    };

    const auto point = [c] (float u, float v)
    {
        return juce::Point<float> ((float) curveLeft + (float) curveWidth * u, c + curveBaseline - curveSpan * v);
    };

    juce::Path curve;
    curve.startNewSubPath (point (0.0f, height (0.0f)));

    for (int k = 1; k <= curveSegments; ++k)
    {
        const float u = (float) k / (float) curveSegments;
        curve.lineTo (point (u, height (u)));
    }

    g.setColour (dimmed ? Palette::ink.withAlpha (dimmedCurveAlpha) : Palette::ink);
    g.strokePath (curve, juce::PathStrokeType (curveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto rows = computeRows();
    const float textAlpha = eqOn ? 1.0f : fadedTextAlpha;
    const int w = rows.contentWidth;
    const int titleSpace = juce::jmin (rows.contentHeight, titleHeight);

    g.setColour (Palette::ink.withAlpha (textAlpha));
    g.setFont (uiFont (21.0f));
    g.drawText (title, sideMargin, verticalMargin, w, titleSpace, juce::Justification::centred, true);

    g.setColour (Palette::caption.withAlpha (eqOn ? subtitleAlpha : fadedSubtitleAlpha));
    g.setFont (uiFont (15.0f));
    g.drawText (subtitle, sideMargin, verticalMargin + titleSpace, w,
                juce::jmin (rows.headerHeight - titleSpace, subtitleHeight), juce::Justification::centred, true);

    g.setFont (uiFont (17.0f));
    const int labelWidth = juce::jmin (w, labelColumnWidth);

    // Band names end just above the middle of the row to leave room for the icon under them; TRIM
    // has no icon, so its name is centred in the full row.
    for (int i = 0; i < numRows; ++i)
    {
        g.setColour (Palette::track);
        g.fillRect (sideMargin, rows.top[i], w, 1);

        if (i < 3)
            paintCurve (g, rows, i);

        g.setColour (Palette::caption.withAlpha (textAlpha));

        if (i < 3)
            g.drawText (rowNames[i], sideMargin, rows.top[i] + rows.height[i] / 2 - 23, labelWidth, 20,
                        juce::Justification::centredLeft, true);
        else
            g.drawText (rowNames[i], sideMargin, rows.top[i], labelWidth, rows.height[i],
                        juce::Justification::centredLeft, true);
    }
}
