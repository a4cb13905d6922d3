#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A knob's value read-out. Shows the parameter's own text; a single click opens
// an inline editor, and what is typed is read by `parse` in the knob's unit.
class ValueBox : public juce::Label
{
public:
    // The kind of quantity a box shows, which decides how typed text is read (every
    // unit takes "," for ".").
    enum class Unit
    {
        Percent,       // a 0 ... 1 value typed in percent, optional "%"
        Decibels,      // dB, optional "db"
        GateThreshold, // dB; "off" = -96, "closed" = 0, "(closed)" ignored
        Hertz,         // Hz, "k" for kHz; a bare 0 < number <= 20 means kHz
        Milliseconds,  // ms, or seconds with "s"
        GateFloor,     // dB; "off", "inf" or the infinity sign = -60
        Plain          // a plain number in the parameter's own units
    };

    ValueBox();
    ~ValueBox() override;

    void editorShown (juce::TextEditor* textEditor) override;

    // Reads a typed text as a value in the parameter's own units, or nothing if it
    // cannot be read. The result is not clamped to any range.
    static std::optional<double> parse (const juce::String& text, Unit unit);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
