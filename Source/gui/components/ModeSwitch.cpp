/*
 * Shows a three-way parameter as rows of switches and sets it on a click. The click only writes
 * the parameter; the attachment's callback then updates the lit row and repaints, so changes from
 * the host and from the mouse take the same path.
 */
#include "ModeSwitch.h"

#include "../GuiConstants.h"
#include "../PillSwitch.h"

namespace
{
    constexpr int numRows = 3;
    constexpr float boxWidth = 40.0f;
    constexpr float boxHeight = 22.0f;
    constexpr float switchInset = 0.88f;
    constexpr float textGap = 9.0f;

    const char* const rowTexts[numRows] { "GERMANIUM", "SILICON", "TUBE" };
}

ModeSwitch::ModeSwitch (juce::RangedAudioParameter& parameter)
    : attachment (parameter, [this] (float value)
                  {
                      selected = juce::roundToInt (value);
                      repaint();
                  })
{
    // The attachment otherwise reports only later changes, so without this call row 0 would stay
    // lit whatever the parameter holds. It must wait for the body, as selected is initialised
    // after attachment.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Fuzz type: Germanium (woolly, vintage), Silicon (tight, aggressive), Tube (warm, dynamic)");
}

ModeSwitch::~ModeSwitch() = default;

int ModeSwitch::rowAt (float y) const
{
    const float rowHeight = (float) getHeight() / (float) numRows;
    // At a height of 90, y = 65 gives row 2. The limit keeps y = 90, which would give 3, on the
    // last row.
    return juce::jlimit (0, numRows - 1, (int) (y / rowHeight));
}

void ModeSwitch::mouseDown (const juce::MouseEvent& event)
{
    attachment.setValueAsCompleteGesture ((float) rowAt (event.position.y));
}

void ModeSwitch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const float rowHeight = (float) getHeight() / (float) numRows;
    const float switchWidth = juce::jmin (w, boxWidth);
    const float gap = juce::jmin (w - switchWidth, textGap);

    g.setFont (uiFont (18.0f));

    for (int row = 0; row < numRows; ++row)
    {
        const float top = (float) row * rowHeight;
        // The box keeps its full width in a narrower component and then overhangs equally on both
        // sides.
        const juce::Rectangle<float> box ((switchWidth - boxWidth) / 2.0f, top + (rowHeight - boxHeight) / 2.0f,
                                          boxWidth, boxHeight);
        PillSwitch::draw (g, box, switchInset, selected == row);

        g.setColour (Palette::caption);
        g.drawText (rowTexts[row], juce::Rectangle<float> (switchWidth + gap, top, w - switchWidth - gap, rowHeight),
                    juce::Justification::centredLeft, true);
    }
}
