// The factory presets' .vstpreset files through JUCE's VST3 host, as a VST3 host's preset
// browser loads them: each restores the values the table in the repository gives, and the
// bypass switch stays as the host had it.

#include <gtest/gtest.h>

#include "host/HostedPlugin.h"

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct TablePreset
{
    juce::String name, type;
    std::map<juce::String, double> settings;
};

// The table read here on its own: "key = value" lines, a preset starting at each "preset".
std::vector<TablePreset> readTable()
{
    std::vector<TablePreset> presets;
    juce::StringArray lines;
    lines.addLines (juce::File (VELMORANT_PRESETS_TABLE).loadFileAsString());

    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        if (key == "preset")
            presets.push_back ({ value, {}, {} });
        else if (key == "type")
            presets.back().type = value;
        else if (key != "description")
            presets.back().settings[key] = value.getDoubleValue();
    }
    return presets;
}

// Loads a .vstpreset file's contents as a VST3 host's preset browser does.
bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool loaded = false;
    } visitor (file);

    plugin.getExtensions (visitor);
    return visitor.loaded;
}

// The parameter values, by id, in the plug-in's own block inside the host's state.
std::map<juce::String, double> savedValues (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto block = HostedPlugin::pluginBlockInHostState (hostState);
    std::map<juce::String, double> values;
    if (block.getSize() <= 9)
        return values;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
    if (xml == nullptr)
        return values;
    for (auto* child : xml->getChildIterator())
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}
}

TEST (PresetFiles, EveryVstPresetRestoresTheTablesValuesInTheVst3Host)
{
    const auto presets = readTable();
    ASSERT_GE (presets.size(), 16u);
    const juce::File folder (VELMORANT_VST3_PRESETS);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), (int) presets.size());

    juce::String error;
    auto fresh = HostedPlugin::load (HostedPlugin::Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (fresh, nullptr) << error;
    const auto defaults = savedValues (*fresh);
    ASSERT_EQ (defaults.size(), 28u);
    const juce::StringArray types { "Germanium", "Silicon", "Tube" };

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        auto plugin = HostedPlugin::load (HostedPlugin::Format::vst3, sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        auto* bypass = HostedPlugin::findParameter (*plugin, "Bypass");
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);

        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (preset.name + ".vstpreset").loadFileAsData (file));
        ASSERT_TRUE (loadVstPreset (*plugin, file));

        auto expected = defaults;
        expected["mode"] = types.indexOf (preset.type);
        expected["bypass"] = 1.0;
        for (const auto& [id, value] : preset.settings)
            expected[id] = value;

        const auto values = savedValues (*plugin);
        ASSERT_EQ (values.size(), expected.size());
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (values.at (id), value, 1e-6) << id;
        EXPECT_GT (bypass->getValue(), 0.5f);
    }
}
