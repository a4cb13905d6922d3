// The factory presets' .vstpreset files through JUCE's VST3 host, as a VST3 host's preset
// browser loads them: each restores the values the table in the repository gives, and the
// bypass switch stays as the host had it.

#include <gtest/gtest.h>

#include "host/HostedPlugin.h"

#include <cstring>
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

// Loads a .vstpreset file's contents as a VST3 host's preset browser does, or (with an empty
// block) has the host write one from the plug-in's current state.
struct PresetVisitor : juce::ExtensionsVisitor
{
    explicit PresetVisitor (const juce::MemoryBlock& d) : data (d) {}
    void visitVST3Client (const VST3Client& client) override
    {
        if (data.isEmpty())
            written = client.getPreset();
        else
            loaded = client.setPreset (data);
    }
    const juce::MemoryBlock& data;
    juce::MemoryBlock written;
    bool loaded = false;
};

bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    PresetVisitor visitor (file);
    plugin.getExtensions (visitor);
    return visitor.loaded;
}

juce::MemoryBlock hostWrittenVstPreset (juce::AudioPluginInstance& plugin)
{
    const juce::MemoryBlock none;
    PresetVisitor visitor (none);
    plugin.getExtensions (visitor);
    return visitor.written;
}

// The component state chunk of a .vstpreset, found through its chunk list.
juce::MemoryBlock componentChunk (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    if (file.getSize() < 48)
        return {};
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    if (listOffset + 8 > file.getSize() || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return {};
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);
    for (size_t i = 0; i < count && listOffset + 8 + (i + 1) * 20 <= file.getSize(); ++i)
    {
        const auto* entry = bytes + listOffset + 8 + i * 20;
        if (std::memcmp (entry, "Comp", 4) == 0)
            return { bytes + juce::ByteOrder::littleEndianInt64 (entry + 4), (size_t) juce::ByteOrder::littleEndianInt64 (entry + 12) };
    }
    return {};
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

        // The file the host writes of the state now has the same header (format, version,
        // class id) and a component state that ends as ours does, in JUCE's private section.
        const auto written = hostWrittenVstPreset (*plugin);
        ASSERT_GE (written.getSize(), 48u);
        EXPECT_EQ (std::memcmp (written.getData(), file.getData(), 40), 0)
            << juce::String (static_cast<const char*> (written.getData()) + 8, 32);
        const auto ours = componentChunk (file), theirs = componentChunk (written);
        ASSERT_GT (ours.getSize(), 31u);
        ASSERT_GT (theirs.getSize(), 31u);
        EXPECT_EQ (std::memcmp (static_cast<const char*> (ours.getData()) + ours.getSize() - 31,
                                static_cast<const char*> (theirs.getData()) + theirs.getSize() - 31, 31), 0);
    }
}
