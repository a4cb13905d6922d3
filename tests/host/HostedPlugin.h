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

    // Creates a new instance from the bundle of the given format; null with a message on failure.
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error);

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);
}
