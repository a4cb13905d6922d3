// velmorant_peer_host: runs a WAV file through another LV2 plug-in, named by its exact URI,
// and reports the CPU time of the processing and of the whole run, so that velmorant-render
// can be set against another plug-in on the same file in the same session
// (scripts/peer-comparison.sh).
//
//   velmorant_peer_host --plugin URI IN.wav OUT.wav [--block N]

#include "PeerPlugin.h"
#include "render/AudioFileIO.h"

#include <ctime>
#include <iostream>

namespace
{
// Exit status of each failure that goes through fail(), a file that can't be read or written
// included.
constexpr int usageError = 2;

// Returns the exit status, so that run() can report and leave in one statement.
int fail (const juce::String& message)
{
    std::cerr << "velmorant_peer_host: " << message << std::endl;
    return usageError;
}

// CPU time of this process so far, every thread, user and system.
double processCpuSeconds()
{
    // Seconds and nanoseconds are joined into one figure: 3 s and 250000000 ns give 3.25.
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct Options
{
    juce::String uri, inputPath, outputPath;
    int blockSize = 512;
};

// Options may come in any order around the two file names, and a repeated option takes its last
// value. On failure the options may be partly filled, so the caller must not use them.
juce::Result parse (const juce::StringArray& args, Options& options)
{
    const juce::String usage ("usage: velmorant_peer_host --plugin URI IN.wav OUT.wav [--block N]");
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--plugin" || arg == "--block")
        {
            if (i + 1 == args.size())
                return juce::Result::fail (arg + " needs a value; " + usage);
            // Stepping the index here keeps the value from being read again as a file name. For
            // --block the digit test comes first, then the number is stored and range-checked in
            // the same condition: 0 and 65537 are both refused.
            const auto value = args[++i];
            if (arg == "--plugin")
                options.uri = value;
            else if (! value.containsOnly ("0123456789") || (options.blockSize = value.getIntValue()) < 1 || options.blockSize > 65536)
                return juce::Result::fail ("--block takes a whole number of samples from 1 to 65536, not " + value);
        }
        else if (arg.startsWith ("-") && arg != "-")
            return juce::Result::fail ("unknown option " + arg + "; " + usage);
        else
            files.add (arg);
    }

    // The order of the names decides their role, input first. A lone "-" passes the option test
    // above and counts as a name.
    if (options.uri.isEmpty() || files.size() != 2)
        return juce::Result::fail (usage);
    options.inputPath = files[0];
    options.outputPath = files[1];
    return juce::Result::ok();
}

// 10 s of audio in 0.5 s of CPU time reads "20.00x real time". The floor of 1 ns keeps a zero CPU
// time from dividing by zero.
juce::String timeLine (const char* what, double cpuSeconds, double audioSeconds)
{
    return juce::String (what) + " CPU: " + juce::String (cpuSeconds, 4) + " s, "
         + juce::String (audioSeconds / std::max (cpuSeconds, 1.0e-9), 2) + "x real time";
}

int run (const juce::StringArray& args)
{
    Options options;
    if (auto parsed = parse (args, options); parsed.failed())
        return fail (parsed.getErrorMessage());

    // Relative paths are resolved against the directory the program was started in.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outputFile = cwd.getChildFile (options.outputPath);
    // Checked before the input is read, so that a mistyped output directory fails before any
    // processing is done.
    if (! outputFile.getParentDirectory().isDirectory())
        return fail ("cannot write " + outputFile.getFullPathName() + ": no such directory");

    AudioFileIO::Audio audio;
    if (auto read = AudioFileIO::readWav (cwd.getChildFile (options.inputPath), audio); read.failed())
        return fail (read.getErrorMessage());

    std::unique_ptr<PeerPlugin> peer;
    // Needs the file to be read first, as its channel count and sample rate decide whether the
    // plug-in fits and how many instances it gets.
    if (auto created = PeerPlugin::create (options.uri, audio.samples.getNumChannels(), audio.sampleRate,
                                           options.blockSize, peer);
        created.failed())
        return fail (created.getErrorMessage());

    // Only process() lies between the two clock readings, so loading, instantiation and file
    // access stay out of this figure. Copying to and from the port buffers is in it.
    const auto processingStart = processCpuSeconds();
    peer->process (audio.samples);
    const auto processing = processCpuSeconds() - processingStart;

    // process() works in place, so the samples read from the input now hold the plug-in's output.
    if (auto written = AudioFileIO::writeWav (outputFile, audio.samples, audio.sampleRate); written.failed())
        return fail (written.getErrorMessage());

    // The library path and the layout are taken while the peer still exists, because the report is
    // printed after it is destroyed.
    const auto library = peer->libraryPath();
    const auto layout = peer->channelsPerInstance() == 1
                          ? juce::String (peer->numInstances()) + " mono instance(s), one per channel"
                          : "1 instance of " + juce::String (peer->channelsPerInstance()) + " channels";
    // Destroyed before the clock is read, so that the whole run includes the teardown. That clock
    // counts from the start of the process, so no starting value is subtracted.
    peer.reset();
    const auto wholeRun = processCpuSeconds();
    const auto audioSeconds = audio.samples.getNumSamples() / audio.sampleRate;

    std::cout << "plug-in: " << options.uri << "\n"
              << "library: " << library << "\n"
              << "instances: " << layout << "\n"
              << "audio: " << juce::String (audioSeconds, 3) << " s, " << audio.samples.getNumChannels()
              << " channel(s) at " << audio.sampleRate << " Hz, " << options.blockSize << "-sample blocks\n"
              << timeLine ("processing", processing, audioSeconds) << "\n"
              << timeLine ("whole run", wholeRun, audioSeconds) << std::endl;
    return 0;
}
}

int main (int argc, char* argv[])
{
    // argv[0], the program's own name, is left out.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
