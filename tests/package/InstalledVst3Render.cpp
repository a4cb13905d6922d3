// velmorant-installed-vst3-render BUNDLE OUT.raw: loads the VST3 bundle at BUNDLE through JUCE's
// hosting classes, as a DAW would, prints the version the host shows ("version X.Y.Z"), sets every kind of parameter away from its default, renders a
// fixed test signal and writes the output as raw 32-bit floats, left channel then right. The
// package test runs it on the built bundle and on the installed one and compares the files.

#include "host/HostedPlugin.h"
#include "package/PackageSignal.h"

#include <iostream>

namespace
{
using PackageSignal::blockSize;
using PackageSignal::sampleRate;

// Normalised values, as a host sets them: the Silicon circuit with the whole chain running.
const std::pair<const char*, float> settings[] = {
    { "Mode", 0.5f }, { "Fuzz", 0.8f }, { "Tone", 0.35f }, { "Gate", 0.4f }, { "Mix", 0.85f },
    { "In Low Gain", 0.6f }, { "Out High Gain", 0.4f }, { "Gate Release", 0.3f },
};

int fail (const juce::String& message)
{
    std::cerr << "velmorant-installed-vst3-render: " << message << std::endl;
    return 1;
}

juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> buffer (2, PackageSignal::numSamples);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto samples = PackageSignal::channel (ch);
        buffer.copyFrom (ch, 0, samples.data(), PackageSignal::numSamples);
    }
    return buffer;
}

int run (const juce::String& bundle, const juce::File& output)
{
    juce::String error;
    auto plugin = HostedPlugin::load (HostedPlugin::Format::vst3, bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);
    std::cout << "version " << plugin->getPluginDescription().version << std::endl;

    for (const auto& [name, value] : settings)
    {
        auto* param = HostedPlugin::findParameter (*plugin, name);
        if (param == nullptr)
            return fail (juce::String ("no parameter ") + name);
        param->beginChangeGesture();
        param->setValueNotifyingHost (value);
        param->endChangeGesture();
    }

    const auto input = testSignal();
    auto audio = input;
    juce::MidiBuffer midi;
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
        plugin->processBlock (block, midi);
    }
    plugin->releaseResources();

    // A render that passes the input through, or is silent, has not run the plug-in's sound.
    const auto level = audio.getRMSLevel (0, 0, audio.getNumSamples());
    if (level < 0.01f)
        return fail ("the output is silent (RMS " + juce::String (level) + ")");
    bool changed = false;
    for (int i = 0; i < audio.getNumSamples() && ! changed; ++i)
        changed = audio.getSample (0, i) != input.getSample (0, i);
    if (! changed)
        return fail ("the output is the input");

    juce::FileOutputStream out (output);
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return fail ("cannot write " + output.getFullPathName());
    for (int ch = 0; ch < 2; ++ch)
        out.write (audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples());
    out.flush();
    return out.getStatus().wasOk() ? 0 : fail ("cannot write " + output.getFullPathName());
}
}

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: velmorant-installed-vst3-render BUNDLE OUT.raw");
    juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::String::fromUTF8 (argv[1]), juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));
}
