/*
 * Sets up an editable label and turns typed text into a parameter value. parse first normalises
 * the text, then strips the unit's suffix or returns early for special words, then checks that a
 * plain number is left, and scales it last. It keeps no state, so it can be used without a box.
 */
#include "ValueBox.h"

#include "../GuiConstants.h"

namespace
{
    constexpr int maxTypedCharacters = 16;
    constexpr double gateOffDb = -96.0;
    constexpr double gateClosedDb = 0.0;
    constexpr double floorOffDb = -60.0;
    constexpr double kiloHertzShorthandMax = 20.0;

    const juce::String infinitySign = juce::String::fromUTF8 ("\xe2\x88\x9e"); // U+221E

    juce::String dropEnd (const juce::String& s, int count)
    {
        return s.dropLastCharacters (count);
    }

    // A plain decimal number: at most one sign, digits, at most one point.
    bool isPlainNumber (const juce::String& s)
    {
        // Trimming removes every leading sign, so the length difference counts them: "-5" passes
        // with 1 and "--5" fails with 2. A form such as "1e3" fails on its letter.
        const auto rest = s.trimCharactersAtStart ("+-");

        return rest.containsAnyOf ("0123456789")
            && rest.containsOnly ("0123456789.")
            && s.length() - rest.length() <= 1
            && rest.indexOfChar ('.') == rest.lastIndexOfChar ('.');
    }
}

ValueBox::ValueBox()
{
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    setEditable (true, false, false);
    setJustificationType (juce::Justification::centred);
    setBorderSize (juce::BorderSize<int> (0, 2, 0, 2));
    setMinimumHorizontalScale (0.8f);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    setColour (juce::Label::textColourId, Palette::ink);
    setColour (juce::Label::textWhenEditingColourId, Palette::ink);
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    setColour (juce::Label::outlineWhenEditingColourId, Palette::caption);
}

ValueBox::~ValueBox() = default;

void ValueBox::editorShown (juce::TextEditor* textEditor)
{
    if (textEditor == nullptr)
        return;

    textEditor->setJustification (juce::Justification::centred);
    // Only the length is limited; letters must stay possible for suffixes and words such as "off".
    textEditor->setInputRestrictions (maxTypedCharacters);
    textEditor->setIndents (2, 0);
    textEditor->setColour (juce::TextEditor::highlightColourId, Palette::track);
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, Palette::ink);
    textEditor->setColour (juce::CaretComponent::caretColourId, Palette::ink);
    textEditor->applyFontToAllText (getFont());
    textEditor->selectAll();
}

std::optional<double> ValueBox::parse (const juce::String& text, Unit unit)
{
    // Later tests rely on lower case without spaces. "1 200,5" becomes "1200.5", but "1,000.5"
    // becomes "1.000.5" and is rejected for its two points.
    auto s = text.trim().toLowerCase().removeCharacters (" ").replace (",", ".");

    bool hertzSuffix = false;
    bool kiloSuffix = false;
    bool inSeconds = false;

    switch (unit)
    {
        case Unit::Percent:
            if (s.endsWith ("%"))
                s = dropEnd (s, 1);
            break;

        case Unit::GateThreshold:
            if (s == "off")
                return gateOffDb;
            if (s == "closed")
                return gateClosedDb;
            // This has to go before the suffix test: "0 dB (closed)" arrives as "0db(closed)",
            // which ends in "db" only once the bracket is gone.
            s = s.replace ("(closed)", "");
            if (s.endsWith ("db"))
                s = dropEnd (s, 2);
            break;

        case Unit::GateFloor:
            if (s == "off" || s.contains ("inf") || s.contains (infinitySign))
                return floorOffDb;
            if (s.endsWith ("db"))
                s = dropEnd (s, 2);
            break;

        case Unit::Decibels:
            if (s.endsWith ("db"))
                s = dropEnd (s, 2);
            break;

        case Unit::Hertz:
            if (s.endsWith ("hz"))
            {
                s = dropEnd (s, 2);
                hertzSuffix = true;
            }
            // Tested after "hz" is removed, so "2.5khz" and "2.5k" both end as 2.5 with the kilo
            // flag set.
            if (s.endsWith ("k"))
            {
                s = dropEnd (s, 1);
                kiloSuffix = true;
                hertzSuffix = false;
            }
            break;

        case Unit::Plain:
            break;

        case Unit::Milliseconds:
            // "ms" must be tested before "s", or "5ms" would be cut to "5m" and rejected.
            if (s.endsWith ("ms"))
                s = dropEnd (s, 2);
            else if (s.endsWith ("s"))
            {
                s = dropEnd (s, 1);
                inSeconds = true;
            }
            break;
    }

    if (! isPlainNumber (s))
        return std::nullopt;

    double value = s.getDoubleValue();

    if (unit == Unit::Percent)
        value /= 100.0;

    if (inSeconds)
        value *= 1000.0;

    // A bare 12 becomes 12000, while "12hz" stays 12 and a bare 21 stays 21. An explicit "k"
    // scales any number, so "0.02k" gives 20.
    if (unit == Unit::Hertz && (kiloSuffix || (! hertzSuffix && value > 0.0 && value <= kiloHertzShorthandMax)))
        value *= 1000.0;

    return value;
}
