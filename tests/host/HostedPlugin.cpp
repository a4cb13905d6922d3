#include "HostedPlugin.h"

namespace HostedPlugin
{
const char* name (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String bundle;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        bundle = VELMORANT_VST3_BUNDLE;
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        bundle = VELMORANT_LV2_BUNDLE;
    }

    juce::OwnedArray<juce::PluginDescription> types;

    if (format == Format::vst3)
    {
        pluginFormat->findAllTypesForFile (types, bundle);
    }
    else
    {
        // LV2 plug-ins are found by URI on the search path, which must contain the bundle's folder.
        const juce::File bundleDir (bundle);
        const auto searchPath = juce::FileSearchPath (bundleDir.getParentDirectory().getFullPathName());
        for (const auto& id : pluginFormat->searchPathsForPlugins (searchPath, false, false))
            pluginFormat->findAllTypesForFile (types, id);
    }

    if (types.isEmpty())
    {
        error = juce::String ("no plug-in found in ") + bundle;
        return nullptr;
    }

    return pluginFormat->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* param : plugin.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
}
