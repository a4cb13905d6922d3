/*
 * Turns one ID=VALUE text into a normalised value and sets it on the matching parameter, and lists
 * the parameters for the user. apply splits the text, looks up the id, then takes a plain number
 * in the parameter's own units and hands other text to readText. Failures return before the
 * parameter is touched. Parameters that are not ranged are skipped by both find and table.
 */
#include "ParameterAssignment.h"

#include <cmath>
#include <optional>

namespace ParameterAssignment
{
namespace
{
    juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged != nullptr && ranged->paramID == id)
                return ranged;
        return nullptr;
    }

    // The digit test refuses texts such as "-" or "e"; a unit or inner space, as in "3.2 kHz",
    // sends the text to readText instead.
    bool isPlainNumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && t.containsOnly ("0123456789+-.eE") && t.containsAnyOf ("0123456789");
    }

    // The normalised value a text stands for, if the parameter can read it.
    std::optional<float> readText (juce::RangedAudioParameter& param, const juce::String& text)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
        {
            // Case is ignored, and an unknown word is a failure rather than a fallback. With three
            // choices, the second has index 1 and becomes 0.5.
            const int index = choice->choices.indexOf (text.trim(), true);
            return index < 0 ? std::nullopt : std::optional<float> (choice->convertTo0to1 ((float) index));
        }

        if (dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr)
        {
            // Only words matter here, since apply has already taken "0" and "1" as plain numbers.
            const auto t = text.trim();
            for (auto word : { "on", "true", "yes" })
                if (t.equalsIgnoreCase (word))
                    return 1.0f;
            for (auto word : { "off", "false", "no" })
                if (t.equalsIgnoreCase (word))
                    return 0.0f;
            return std::nullopt;
        }

        // A text without a number reads as 0 through the plain number rule; it is only
        // meaningful when the parameter gives its words a value of their own ("Off", "-inf").
        const float value = param.getValueForText (text);
        // Text with no digit is refused when it reads the same as empty text, which is taken as
        // the sign of an unknown word.
        if (! text.containsAnyOf ("0123456789") && value == param.getValueForText ({}))
            return std::nullopt;
        return value;
    }
}

juce::Result apply (juce::AudioProcessor& processor, const juce::String& assignment)
{
    // Splits at the first "=", so the value may itself contain one.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);

    auto* param = find (processor, id);
    if (param == nullptr)
        return juce::Result::fail ("unknown parameter \"" + id + "\" (see --params)");

    float normalised = 0.0f;

    // Plain numbers go first, so "1" on a choice parameter means index 1, even if a choice has
    // that name.
    if (isPlainNumber (text))
    {
        const double number = text.trim().getDoubleValue();
        const auto& range = param->getNormalisableRange();
        // Checked in the parameter's own units, before conversion. On a linear range of -60 to 0,
        // -40 passes and becomes 20 / 60 = 0.333.
        if (! std::isfinite (number) || number < range.start || number > range.end)
            return juce::Result::fail ("value " + text.trim() + " for \"" + id + "\" is outside "
                                       + juce::String (range.start) + " ... " + juce::String (range.end));
        normalised = param->convertTo0to1 ((float) number);
    }
    else if (auto read = readText (*param, text))
    {
        normalised = *read;
    }
    else
    {
        return juce::Result::fail ("\"" + id + "\" cannot read the value \"" + text + "\"");
    }

    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
    return juce::Result::ok();
}

juce::String table (juce::AudioProcessor& processor)
{
    juce::String out;
    out << "index  id            name             range                 default\n";

    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        const auto& range = param->getNormalisableRange();
        const auto rangeText = juce::String (range.start) + " ... " + juce::String (range.end);
        // The default is held normalised, so it is converted to the units that apply accepts;
        // getText below takes the normalised value directly.
        const float defaultValue = param->convertFrom0to1 (param->getDefaultValue());

        out << juce::String (param->getParameterIndex()).paddedLeft (' ', 5) << "  "
            << param->paramID.paddedRight (' ', 12) << "  "
            << param->getName (64).paddedRight (' ', 15) << "  "
            << rangeText.paddedRight (' ', 20) << "  "
            << juce::String (defaultValue) << " (" << param->getText (param->getDefaultValue(), 64) << ")\n";
    }

    return out;
}
}
