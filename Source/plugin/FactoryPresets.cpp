/*
 * Reads a text table of "key = value" lines into presets, checks them against a processor's
 * parameters, and sets those parameters. The compiled-in table is parsed once, on the first call
 * of all(); find() and nearestNames() then search that list. parse() judges the text alone, while
 * ids, ranges and types are left to check(), which needs a processor to compare with.
 * normalisedValues() holds the rule for what a preset means to a parameter; isCurrent(), apply()
 * and, through apply(), stateBlock() build on it.
 */
#include "FactoryPresets.h"

#include "BinaryData.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateIO.h"

#include <algorithm>
#include <cmath>

namespace FactoryPresets
{
namespace
{
    // A value counts as where the preset puts it when its normalised position lies this
    // close: below any step a parameter's range has, above float rounding.
    constexpr float sameValueTolerance = 1.0e-5f;

    const juce::String nameCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -'");

    juce::Result failAt (int lineNumber, const juce::String& message)
    {
        return juce::Result::fail ("line " + juce::String (lineNumber) + ": " + message);
    }

    // A number written out whole. JUCE's reader takes what it can and leaves the rest, so it
    // must reach the end of the text; an exponent too long for its int is refused before.
    bool readNumber (const juce::String& text, double& number)
    {
        // The allowed characters keep out words such as "nan" and "inf", which JUCE's reader would
        // accept, and the demand for a digit refuses a lone "-" or ".".
        if (! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789")
            || StateIO::hasOverlongExponent (text))
            return false;

        auto rest = text.getCharPointer();
        // The reader moves `rest` past what it took: "1.5-2" stops at the second sign, leaves "-2"
        // behind and is refused.
        number = juce::CharacterFunctions::readDoubleValue (rest);
        return rest.isEmpty() && std::isfinite (number);
    }

    // Ids are compared with their letter case; a parameter that is not a RangedAudioParameter is
    // passed over.
    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
                return ranged;
        return nullptr;
    }

    // Edits (insertions, deletions, substitutions) from one name to the other, letter case ignored.
    int editDistance (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toLowerCase(), y = b.toLowerCase();
        // One row of the Levenshtein table: after i letters of x, row[j] is the distance from
        // those letters to the first j letters of y. From "ab" to "b" the row starts as 0 1,
        // becomes 1 1 after "a" and 2 1 after "b", so the distance is 1.
        std::vector<int> row ((size_t) y.length() + 1);
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = (int) j;

        for (int i = 1; i <= x.length(); ++i)
        {
            // The previous row's entry at j - 1, kept here because the row is overwritten in
            // place.
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= y.length(); ++j)
            {
                const int above = row[(size_t) j];
                row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
                diagonal = above;
            }
        }
        return row.back();
    }
}

// On failure `presets` may still hold what was read before the bad line, so a caller that goes on
// must clear it, as all() does.
juce::Result parse (const juce::String& table, std::vector<FactoryPreset>& presets)
{
    presets.clear();
    juce::StringArray lines;
    lines.addLines (table);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        // Blank lines stay in the array, so the index plus one matches the line an editor shows.
        const int lineNumber = i + 1;

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (! line.containsChar ('='))
            return failAt (lineNumber, "expected \"key = value\"");

        // The first "=" alone splits the line, so a description may contain further ones.
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (value.isEmpty())
            return failAt (lineNumber, "no value for \"" + key + "\"");

        if (key == "preset")
        {
            // Opens a new preset; the lines that follow go to presets.back() until the next
            // "preset" line.
            presets.push_back ({ value, {}, {}, {} });
            continue;
        }

        if (presets.empty())
            return failAt (lineNumber, "\"" + key + "\" before the first \"preset\"");

        auto& preset = presets.back();

        // Whatever is neither "type" nor "description" is taken as a parameter id without a test
        // here; check() finds the unknown ones.
        if (key == "type")
            preset.type = value;
        else if (key == "description")
            preset.description = value;
        else if (double number = 0.0; readNumber (value, number))
            preset.settings.emplace_back (key, (float) number);
        else
            return failAt (lineNumber, "\"" + value + "\" is not a number");
    }

    // The lines of a preset may come in any order, so completeness can be judged only after the
    // last one; the message therefore names the preset and not a line.
    for (const auto& preset : presets)
        if (preset.type.isEmpty() || preset.description.isEmpty())
            return juce::Result::fail ("preset \"" + preset.name + "\" needs a type and a description");

    return juce::Result::ok();
}

juce::Result check (const std::vector<FactoryPreset>& presets, juce::AudioProcessor& processor)
{
    juce::StringArray names;
    const auto* bypass = processor.getBypassParameter();

    for (const auto& preset : presets)
    {
        const auto where = "preset \"" + preset.name + "\": ";

        // The character set allows spaces, so the comparison with the trimmed name is what refuses
        // them at either end.
        if (! preset.name.containsOnly (nameCharacters) || preset.name.trim() != preset.name)
            return juce::Result::fail (where + "a name of letters, digits, spaces, hyphens and apostrophes only");
        // Letter case is ignored because find() ignores it: of two names differing only in case,
        // the second could not be reached.
        if (names.contains (preset.name, true))
            return juce::Result::fail (where + "the name is taken");
        names.add (preset.name);

        if (! Parameters::modeNames().contains (preset.type))
            return juce::Result::fail (where + "unknown type \"" + preset.type + "\"");

        for (const auto& [id, value] : preset.settings)
        {
            auto* parameter = findParameter (processor, id);
            // The mode follows from the preset's type, and a setting for it would override that
            // type in normalisedValues().
            if (parameter == nullptr || id == ParamIds::mode || parameter == bypass)
                return juce::Result::fail (where + "\"" + id + "\" is not a parameter a preset sets");

            const auto& range = parameter->getNormalisableRange();
            // Must come before the conversion below, which snaps a value into the range first and
            // would let one outside pass as the range's end.
            if (value < range.start || value > range.end)
                return juce::Result::fail (where + "\"" + id + "\" outside " + juce::String (range.start) + " ... " + juce::String (range.end));

            // getDefaultValue() is normalised, so the setting is converted before the two are
            // compared.
            if (std::abs (parameter->convertTo0to1 (value) - parameter->getDefaultValue()) <= sameValueTolerance)
                return juce::Result::fail (where + "\"" + id + "\" at its default");
        }
    }

    return juce::Result::ok();
}

juce::String compiledTable()
{
    return juce::String::fromUTF8 (BinaryData::factorypresets_txt, BinaryData::factorypresets_txtSize);
}

const std::vector<FactoryPreset>& all()
{
    // Initialised by the first caller, which C++ makes thread-safe, and constant afterwards, so
    // the pointers find() hands out stay valid until the program ends.
    static const std::vector<FactoryPreset> presets = []
    {
        std::vector<FactoryPreset> read;
        if (parse (compiledTable(), read).failed())
            read.clear();   // the build's preset generator and the tests reject such a table
        return read;
    }();
    return presets;
}

const FactoryPreset* find (const juce::String& name)
{
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase (name.trim()))
            return &preset;
    return nullptr;
}

juce::StringArray nearestNames (const juce::String& name, int count)
{
    std::vector<std::pair<int, juce::String>> ranked;
    for (const auto& preset : all())
        ranked.emplace_back (editDistance (name.trim(), preset.name), preset.name);

    // Stable and by distance alone, so equally distant names keep their table order.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray names;
    for (size_t i = 0; i < ranked.size() && names.size() < count; ++i)
        names.add (ranked[i].second);
    return names;
}

std::vector<float> normalisedValues (juce::AudioProcessor& processor, const FactoryPreset& preset)
{
    std::vector<float> values;
    const auto* bypass = processor.getBypassParameter();

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Giving the bypass its current value makes apply() skip it and isCurrent() find it in
        // place.
        float value = parameter == bypass ? parameter->getValue() : parameter->getDefaultValue();

        // An unknown type has index -1, which becomes the first choice.
        if (ranged != nullptr && ranged->paramID == ParamIds::mode)
            value = ranged->convertTo0to1 ((float) juce::jmax (0, Parameters::modeNames().indexOf (preset.type)));

        // Runs after the default and the type are set, so a setting replaces them; if an id occurs
        // twice, the later entry counts.
        if (ranged != nullptr && parameter != bypass)
            for (const auto& [id, setting] : preset.settings)
                if (id == ranged->paramID)
                    value = ranged->convertTo0to1 (setting);

        // Parameters without an id get an entry too: isCurrent() and apply() use the index to find
        // the parameter.
        values.push_back (value);
    }

    return values;
}

bool isCurrent (juce::AudioProcessor& processor, const FactoryPreset& preset)
{
    const auto values = normalisedValues (processor, preset);
    const auto& parameters = processor.getParameters();

    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs (parameters[(int) i]->getValue() - values[i]) > sameValueTolerance)
            return false;
    return true;
}

void apply (juce::AudioProcessor& processor, const FactoryPreset& preset)
{
    const auto values = normalisedValues (processor, preset);
    const auto& parameters = processor.getParameters();

    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        // An exact comparison, unlike the one in isCurrent(): a parameter slightly off is still
        // set, and one already in place gets no gesture for the host to record.
        if (parameter->getValue() == values[i])
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (values[i]);
        parameter->endChangeGesture();
    }
}

juce::MemoryBlock stateBlock (const FactoryPreset& preset)
{
    // A fresh processor keeps the settings of a running instance out of the block.
    FuzzBoxProcessor processor;
    apply (processor, preset);
    // Must precede the save below, which writes the state tree out.
    processor.apvts.state.setProperty (StateIO::factoryPresetProperty, preset.name, nullptr);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
}
