#include "HostedPlugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace HostedPlugin
{
const char* name (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error)
{
    return load (format, format == Format::vst3 ? VELMORANT_VST3_BUNDLE : VELMORANT_LV2_BUNDLE, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::String& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
    }
    else
    {
        // JUCE's LV2 host searches ~/.lv2 before anything else, so an installed copy of the
        // plug-in would shadow the bundle under test: the loader gets a home of its own.
        static const bool isolated = [] {
            const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmorant-host-home");
            home.createDirectory();
            return setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
        }();
        if (! isolated)
        {
            error = "cannot isolate the LV2 search path";
            return nullptr;
        }

        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
    }

    // Other plug-ins are installed on a musician's machine: the one under test is chosen by
    // its identity, never by its place in a list.
    juce::OwnedArray<juce::PluginDescription> types;

    if (format == Format::vst3)
    {
        // A VST3 bundle may hold several classes; ours is the effect with our name and maker.
        pluginFormat->findAllTypesForFile (types, bundle);
    }
    else
    {
        // LV2 plug-ins are found by URI on the search path, which must contain the bundle's folder.
        const juce::File bundleDir (bundle);
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundleDir.getParentDirectory().getFullPathName()), false, false);
        pluginFormat->findAllTypesForFile (types, VELMORANT_LV2_URI);
    }

    const auto isOurs = [format] (const juce::PluginDescription& d)
    {
        if (format == Format::lv2)
            return d.fileOrIdentifier == VELMORANT_LV2_URI;
        return d.name == "Velmorant Fuzz" && d.manufacturerName == "Velmorant" && ! d.isInstrument;
    };

    const auto* const* chosen = std::find_if (types.begin(), types.end(), [&] (const auto* d) { return isOurs (*d); });
    if (chosen == types.end())
    {
        error = juce::String ("Velmorant Fuzz not found in ") + bundle;
        return nullptr;
    }

    return pluginFormat->createInstanceFromDescription (**chosen, sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* param : plugin.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

namespace
{
    // JUCE's base64 form, "<size>.<text>", uses these characters and no others.
    bool isBase64Character (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '+';
    }

    // A block with the plug-in's magic, a length that fits and a "PARAMS" document.
    juce::MemoryBlock findStateBlock (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto size = data.getSize();

        for (size_t start = 0; start + 9 <= size; ++start)
        {
            if (std::memcmp (bytes + start, "VC2!", 4) != 0)
                continue;

            const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + start + 4);
            if (start + 9 + length > size)
                continue;

            juce::MemoryBlock candidate (bytes + start, length + 9);
            auto xml = juce::AudioProcessor::getXmlFromBinary (candidate.getData(), (int) candidate.getSize());
            if (xml != nullptr && xml->hasTagName ("PARAMS"))
                return candidate;
        }
        return {};
    }
}

juce::MemoryBlock pluginBlockInHostState (const juce::MemoryBlock& hostState)
{
    if (auto direct = findStateBlock (hostState); ! direct.isEmpty())
        return direct;

    // The host's own wrapping may itself be a saved XML block (VST3) or plain text (LV2).
    juce::String text;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        text = xml->toString();
    else
        text = hostState.toString();

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (! isBase64Character (*p))
        {
            ++p;
            continue;
        }

        auto end = p;
        while (! end.isEmpty() && isBase64Character (*end))
            ++end;

        const juce::String token (p, end);
        juce::MemoryBlock decoded;
        if (token.containsChar ('.') && decoded.fromBase64Encoding (token))
            if (auto found = findStateBlock (decoded); ! found.isEmpty())
                return found;

        p = end;
    }
    return {};
}
}
