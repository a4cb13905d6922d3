// velmorant-direct-render: the reference output for the host tests, from the plug-in's own
// processor outside any host. It renders a WAV file from a saved state block in the order
// the plug-in's format wrappers use: the state is restored, then the processor is prepared
// (the LV2 wrapper prepares again when the host activates the instance), so the settings
// hold from the first sample.
//
// usage: velmorant-direct-render <vst3|lv2> <state file> <block size> <input.wav> <output.wav>

#include "plugin/PluginProcessor.h"
#include "plugin/StateIO.h"

#include "../../tools/render/AudioFileIO.h"
#include "../../tools/render/OfflineRenderer.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "velmorant-direct-render: " << message << std::endl;
    return 1;
}

int run (const juce::StringArray& args)
{
    if (args.size() != 5 || (args[0] != "vst3" && args[0] != "lv2"))
        return fail ("usage: velmorant-direct-render <vst3|lv2> <state file> <block size> <input.wav> <output.wav>");

    const int blockSize = args[2].getIntValue();

    juce::MemoryBlock state;
    if (! juce::File (args[1]).loadFileAsData (state))
        return fail ("cannot read " + args[1]);

    AudioFileIO::Audio audio;
    if (auto read = AudioFileIO::readWav (juce::File (args[3]), audio); read.failed())
        return fail (read.getErrorMessage());

    FuzzBoxProcessor processor;

    if (! StateIO::restore (processor.apvts, state.getData(), (int) state.getSize()))
        return fail ("not a saved state: " + args[1]);

    if (auto prepared = OfflineRenderer::prepare (processor, audio.samples.getNumChannels(), audio.sampleRate, blockSize); prepared.failed())
        return fail (prepared.getErrorMessage());

    OfflineRenderer::render (processor, audio.samples, blockSize, false, {});

    if (auto written = AudioFileIO::writeWav (juce::File (args[4]), audio.samples, audio.sampleRate); written.failed())
        return fail (written.getErrorMessage());
    return 0;
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
