#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's seven colours.
namespace Palette
{
    inline const juce::Colour background { 0xFFFCF0ED }; // view and panel background, knob bodies
    inline const juce::Colour side { 0xFFF9DDD5 };       // side tabs, reset ring while undo is possible
    inline const juce::Colour track { 0xFFE5C3BC };      // meter backgrounds, unlit clip light, separators
    inline const juce::Colour ink { 0xFF2E201C };        // arcs, outlines, pointers, values, titles, curves
    inline const juce::Colour caption { 0xFF4A2F29 };    // captions, switch tracks, button outlines
    inline const juce::Colour warm { 0xFFD9775F };       // meter bars from -12 to -3 dB
    inline const juce::Colour clip { 0xFFD92D20 };       // meter bars above -3 dB, clip light, hot hold
}

// The editor's one font: every text is drawn with a font made here, in the typeface
// UiTypeface chooses.
juce::Font uiFont (float height);
