#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pill-shaped on/off switch shared by the auto-gain toggle, the fuzz-type
// rows and the EQ switches: a rounded track with a round thumb at one end.
namespace PillSwitch
{
    // Draws the switch for a box, whose track is the box reduced by `inset` on every side.
    // On: filled track, white thumb on the right. Off: empty track, caption thumb on the left.
    void draw (juce::Graphics& g, juce::Rectangle<float> box, float inset, bool on);
}
