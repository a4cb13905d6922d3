// velmorant-render: renders WAV files through the plug-in's own processor.

#include "AudioFileIO.h"
#include "OfflineRenderer.h"
#include "ParameterAssignment.h"
#include "ProgressBar.h"
#include "RenderOptions.h"

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
// Returned by fail for every kind of error, an unreadable file as much as a bad option, so run
// ends with either 0 or 2.
constexpr int usageError = 2;

int fail (const juce::String& message)
{
    std::cerr << "velmorant-render: " << message << std::endl;
    return usageError;
}

juce::File fileFromArgument (const juce::String& path)
{
    // A relative path is resolved against the working directory, while getChildFile takes an
    // absolute path as it stands.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int run (const juce::StringArray& args)
{
    RenderOptions options;
    // Parsing comes before the plug-in is created, so a bad command line, --help and --version are
    // answered without building a processor.
    if (auto parsed = RenderOptions::parse (args, options); parsed.failed())
        return fail (parsed.getErrorMessage());

    if (options.showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    if (options.showVersion)
    {
        std::cout << "velmorant-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // The concrete type is needed for restoreState and the quality setters. The unique_ptr keeps
    // ownership, and since a cast of null gives null, the one check below covers both a failed
    // creation and a different type.
    auto* processor = dynamic_cast<FuzzBoxProcessor*> (plugin.get());
    if (processor == nullptr)
        return fail ("the plug-in could not be created");

    if (options.listParameters)
    {
        std::cout << ParameterAssignment::table (*processor);
        return 0;
    }

    if (options.listPresets)
    {
        for (const auto& preset : FactoryPresets::all())
            std::cout << preset.name << "\t" << preset.description << "\n";
        return 0;
    }

    // Looked up before any audio is read, so a mistyped name fails early, but applied further down
    // because a loaded state has to go in first.
    const FactoryPreset* preset = nullptr;
    if (options.presetName.isNotEmpty())
    {
        preset = FactoryPresets::find (options.presetName);
        if (preset == nullptr)
            return fail ("no preset named \"" + options.presetName + "\"; the nearest are \""
                         + FactoryPresets::nearestNames (options.presetName, 3).joinIntoString ("\", \"") + "\" (see --presets)");
    }

    AudioFileIO::Audio audio;
    if (auto read = AudioFileIO::readWav (fileFromArgument (options.inputPath), audio); read.failed())
        return fail (read.getErrorMessage());

    // From here the settings are layered: state, quality, preset, then assignments. A later layer
    // overrides what it shares with an earlier one, so changing this order changes the sound.
    if (options.statePath.isNotEmpty())
    {
        juce::MemoryBlock block;
        const auto stateFile = fileFromArgument (options.statePath);
        if (! stateFile.loadFileAsData (block))
            return fail ("cannot read state file " + stateFile.getFullPathName());
        if (! processor->restoreState (block.getData(), (int) block.getSize()))
            return fail ("not a saved state: " + stateFile.getFullPathName());
    }

    // The renderer runs offline: "highest" is the offline setting, "high" the real-time
    // one with offline renders as in real time.
    if (options.quality.isNotEmpty())
    {
        using namespace OversamplingQuality;
        // "standard" gives RealTime::standard with Offline::asRealTime, "high" gives
        // RealTime::high with Offline::asRealTime, and "highest" gives RealTime::high with
        // Offline::highest.
        processor->setRealTimeQuality (options.quality == "standard" ? RealTime::standard : RealTime::high);
        processor->setOfflineQuality (options.quality == "highest" ? Offline::highest : Offline::asRealTime);
    }

    if (preset != nullptr)
        FactoryPresets::apply (*processor, *preset);

    // Applied in command-line order, so after fuzz=0.3 and then fuzz=0.5 the value is 0.5. A
    // failure returns before any output is written.
    for (const auto& assignment : options.assignments)
        if (auto applied = ParameterAssignment::apply (*processor, assignment); applied.failed())
            return fail (applied.getErrorMessage());

    const auto outputFile = fileFromArgument (options.outputPath);
    // Checked ahead of the render so that a mistyped folder does not cost a long wait; the folder
    // is not created.
    if (! outputFile.getParentDirectory().isDirectory())
        return fail ("cannot write " + outputFile.getFullPathName() + ": no such directory");

    if (auto prepared = OfflineRenderer::prepare (*processor, audio.samples.getNumChannels(), audio.sampleRate, options.blockSize);
        prepared.failed())
        return fail (prepared.getErrorMessage());

    ProgressBar progress;
    // The render overwrites audio.samples, so from here on the buffer holds the output and the
    // input is gone.
    OfflineRenderer::render (*processor, audio.samples, options.blockSize, options.compensate,
                             [&progress] (double fraction) { progress.update (fraction); });
    progress.finish();

    if (auto written = AudioFileIO::writeWav (outputFile, audio.samples, audio.sampleRate); written.failed())
        return fail (written.getErrorMessage());

    if (options.saveStatePath.isNotEmpty())
    {
        // Taken after the WAV is in place: if saving the state fails, the exit code is 2 although
        // the audio has been written.
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        if (auto saved = AudioFileIO::writeBytes (fileFromArgument (options.saveStatePath), block); saved.failed())
            return fail (saved.getErrorMessage());
    }

    return 0;
}
}

int main (int argc, char* argv[])
{
    // Declared first so that it outlives the processor, which run creates and destroys.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
