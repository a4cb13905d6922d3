#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads the built plug-in bundle through JUCE's own hosting classes, as a DAW would.
namespace HostedPlugin
{
    enum class Format
    {
        vst3,
        lv2
    };

    const char* name (Format format);

    // Creates a new instance from the built bundle of the given format; null with a message on failure.
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error);

    // The same from the bundle at the given path (an installed copy, say).
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::String& bundle, double sampleRate,
                                                     int blockSize, juce::String& error);

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

    // The plug-in's own saved block inside a host's state: the VST3 host keeps the
    // component state as base64 text in its XML, the LV2 host keeps the plug-in's state
    // string, also base64, in its Turtle text. Empty when there is none.
    juce::MemoryBlock pluginBlockInHostState (const juce::MemoryBlock& hostState);
}
