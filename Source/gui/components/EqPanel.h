#pragma once

#include "Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Fold-out panel of one three-band equaliser: eight knobs in four rows (LOW,
// MID, HIGH, TRIM) beside small icons of the band shapes. The mid icon follows
// the width knob.
class EqPanel : public juce::Component
{
public:
    EqPanel (juce::AudioProcessorValueTreeState& state, const juce::String& prefix,
             const juce::String& title, const juce::String& subtitle, juce::LookAndFeel& knobLookAndFeel);
    ~EqPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Fades the knobs, captions and band icons (EQ off or effect bypassed).
    void setDimmed (bool shouldDim);
    bool isDimmed() const noexcept { return dimmed; }

    // The area the mid-band icon is drawn in, which the width knob repaints.
    juce::Rectangle<int> getMidCurveArea() const;

    // The EQ of this panel is on; written by the owner, who repaints the panel after.
    bool eqOn = true;

    const juce::String title;
    const juce::String subtitle;

    // Mid-band width, caption "Q"; it has no numeric read-out.
    Knob widthKnob;

    // Low gain, low frequency, mid gain, mid frequency, high gain, high frequency, level.
    Knob knobs[7];

private:
    // Integer geometry of the header and the four rows for the current size.
    struct Rows
    {
        int contentWidth = 0;
        int contentHeight = 0;
        int headerHeight = 0;
        int rowsHeight = 0;
        int rowHeight = 0;
        int knobSize = 0;
        int widthKnobOffset = 0;
        int top[4] {};
        int height[4] {};
    };

    Rows computeRows() const;
    int curvePosition (const Rows& rows, int band) const;
    void layoutBand (const Rows& rows, int row, Knob& gain, Knob& frequency);
    void paintCurve (juce::Graphics& g, const Rows& rows, int band) const;

    bool dimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
