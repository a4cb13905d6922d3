#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// One factory preset as the table in Resources/presets/factory-presets.txt gives it: its
// name, its type (a "mode" choice's name), a line for the guitarist, and the parameters
// that differ from their defaults, in each parameter's own units.
struct FactoryPreset
{
    juce::String name;
    juce::String type;
    juce::String description;
    std::vector<std::pair<juce::String, float>> settings;   // id, value; in table order
};

// The factory presets: read from the table compiled into the plug-in, and applied to a
// processor's parameters. A preset sets every parameter but the bypass switch: those
// it names to its values, the others to their defaults.
namespace FactoryPresets
{
    // The table compiled into the plug-in, as text.
    juce::String compiledTable();

    // The presets of the compiled-in table, in table order; none if it cannot be read.
    const std::vector<FactoryPreset>& all();

    // Reads a table; fails with the line number and what is wrong there.
    juce::Result parse (const juce::String& table, std::vector<FactoryPreset>& presets);

    // Checks presets against a processor's parameters: unique names of the characters a
    // file name may hold, a known type, known ids (neither the mode nor the bypass),
    // values inside each range and none equal to its default.
    juce::Result check (const std::vector<FactoryPreset>& presets, juce::AudioProcessor& processor);

    // The preset of that name (letter case ignored), or nullptr.
    const FactoryPreset* find (const juce::String& name);

    // Up to `count` names of presets, the most like `name` first.
    juce::StringArray nearestNames (const juce::String& name, int count);

    // The normalised value the preset gives each of the processor's parameters, in the
    // processor's parameter order; the bypass switch keeps its current value.
    std::vector<float> normalisedValues (juce::AudioProcessor& processor, const FactoryPreset& preset);

    // True while every parameter stands where the preset puts it.
    bool isCurrent (juce::AudioProcessor& processor, const FactoryPreset& preset);

    // Sets each parameter the preset changes, each in a gesture of its own (begin, value,
    // end), so that hosts record automation and undo for it.
    void apply (juce::AudioProcessor& processor, const FactoryPreset& preset);

    // The state block a new processor saves with the preset applied, marked as a factory
    // preset's (StateIO::factoryPresetProperty): what the preset files carry.
    juce::MemoryBlock stateBlock (const FactoryPreset& preset);
}
