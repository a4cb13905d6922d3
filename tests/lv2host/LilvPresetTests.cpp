// The factory presets' LV2 bundle in a host that is not JUCE: lilv lists every preset of the
// table with its label and comment, and a preset restored into a new instance renders the
// same samples as velmorant-render --preset.

#include <gtest/gtest.h>

#include "lv2host/LilvHost.h"

#include <lv2/presets/presets.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
const std::string pluginUri = VELMORANT_LV2_URI;
const std::string bundle = VELMORANT_LV2_BUNDLE;
const std::string presetsFolder = VELMORANT_PRESETS_LV2;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::string folderOf (const std::string& path) { return path.substr (0, path.find_last_of ('/')); }

std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t\r");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// Name and description of each preset in the table, read here on its own.
std::map<std::string, std::string> readTable()
{
    std::ifstream in (VELMORANT_PRESETS_TABLE);
    std::map<std::string, std::string> presets;
    std::string line, name;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#' || line.find ('=') == std::string::npos)
            continue;
        const auto key = trim (line.substr (0, line.find ('=')));
        const auto value = trim (line.substr (line.find ('=') + 1));
        if (key == "preset")
            name = value;
        else if (key == "description")
            presets[name] = value;
    }
    return presets;
}

std::string text (LilvWorld* world, const LilvNode* subject, const char* predicate)
{
    LilvNode* p = lilv_new_uri (world, predicate);
    LilvNode* value = lilv_world_get (world, subject, p, nullptr);
    std::string result = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    lilv_node_free (p);
    return result;
}

// A stereo test signal: two decaying plucked tones a fifth apart, at about -10 dBFS.
std::vector<float> signal (int channel, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        out[(size_t) i] = (float) ((channel == 0 ? 0.3 : 0.27) * std::exp (-3.0 * std::fmod (t, 0.5))
                                   * (std::sin (2.0 * M_PI * 110.0 * t) + 0.5 * std::sin (2.0 * M_PI * 165.0 * t)));
    }
    return out;
}

// 32-bit float WAV, written and read here without any audio library.
void writeWav (const std::string& path, const std::vector<float>& left, const std::vector<float>& right)
{
    const uint32_t frames = (uint32_t) left.size(), dataBytes = frames * 8;
    std::ofstream out (path, std::ios::binary);
    const auto u32 = [&out] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    const auto u16 = [&out] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    out.write ("RIFF", 4); u32 (36 + dataBytes); out.write ("WAVE", 4);
    out.write ("fmt ", 4); u32 (16); u16 (3); u16 (2); u32 ((uint32_t) sampleRate); u32 ((uint32_t) sampleRate * 8); u16 (8); u16 (32);
    out.write ("data", 4); u32 (dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        out.write (reinterpret_cast<const char*> (&left[i]), 4);
        out.write (reinterpret_cast<const char*> (&right[i]), 4);
    }
}

std::vector<std::vector<float>> readWav (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto bytes = buffer.str();
    uint16_t channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        std::memcpy (&size, bytes.data() + at + 4, 4);
        const auto id = bytes.substr (at, 4);
        if (id == "fmt ")
            std::memcpy (&channels, bytes.data() + at + 10, 2);
        if (id == "data" && channels > 0)
        {
            std::vector<std::vector<float>> audio (channels, std::vector<float> (size / 4 / channels));
            for (size_t i = 0; i < audio[0].size(); ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                    std::memcpy (&audio[ch][i], bytes.data() + at + 8 + (i * channels + ch) * 4, 4);
            return audio;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
}

TEST (LilvPresets, EveryPresetIsListedAndRendersAsTheRenderTool)
{
    LilvHost host (folderOf (bundle) + ":" + presetsFolder);
    const auto* plugin = host.find (pluginUri);
    ASSERT_NE (plugin, nullptr);
    auto* world = host.world();

    // The presets the world lists for the plug-in, by label, with their comments.
    std::map<std::string, std::pair<std::string, std::string>> listed;   // label: uri, comment
    LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        lilv_world_load_resource (world, preset);
        listed[text (world, preset, LILV_NS_RDFS "label")] = { lilv_node_as_uri (preset), text (world, preset, LILV_NS_RDFS "comment") };
    }
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);

    const auto table = readTable();
    ASSERT_GE (table.size(), 16u);
    const int numSamples = (int) sampleRate;
    const auto left = signal (0, numSamples), right = signal (1, numSamples);
    const auto input = ::testing::TempDir() + "velmorant-preset-input.wav";
    const auto output = ::testing::TempDir() + "velmorant-preset-output.wav";
    writeWav (input, left, right);

    for (const auto& [name, description] : table)
    {
        SCOPED_TRACE (name);
        const auto found = listed.find (name);
        ASSERT_NE (found, listed.end());
        const auto& [uri, comment] = found->second;
        EXPECT_EQ (comment, description);
        EXPECT_EQ (uri.find (pluginUri + ":preset"), std::string::npos) << "clashes with the plug-in's own program preset";

        // A new instance, the preset restored before it starts playing, as a host loads it.
        LilvHost::Instance instance (host, plugin, sampleRate);
        ASSERT_TRUE (instance.isValid());
        instance.deactivate();
        ASSERT_TRUE (instance.restorePreset (uri));
        instance.activate();

        std::vector<float> lv2Left, lv2Right;
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto end = std::min (numSamples, start + blockSize);
            const auto out = instance.run ({ left.begin() + start, left.begin() + end }, { right.begin() + start, right.begin() + end });
            const auto length = (size_t) (end - start);
            lv2Left.insert (lv2Left.end(), out.begin(), out.begin() + (long) length);
            lv2Right.insert (lv2Right.end(), out.begin() + (long) length, out.end());
        }

        const auto command = "'" + std::string (VELMORANT_RENDER_BINARY) + "' --preset '" + name + "' '" + input + "' '" + output + "' > /dev/null 2>&1";
        ASSERT_EQ (std::system (command.c_str()), 0) << command;
        const auto rendered = readWav (output);
        ASSERT_EQ (rendered.size(), 2u);
        ASSERT_EQ (rendered[0].size(), lv2Left.size());

        float difference = 0.0f, level = 0.0f;
        for (size_t i = 0; i < lv2Left.size(); ++i)
        {
            difference = std::max ({ difference, std::abs (rendered[0][i] - lv2Left[i]), std::abs (rendered[1][i] - lv2Right[i]) });
            level = std::max (level, std::abs (lv2Left[i]));
        }
        EXPECT_EQ (difference, 0.0f);
        EXPECT_GT (level, 0.01f);
    }
}
