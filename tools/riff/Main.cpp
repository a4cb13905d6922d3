// velmorant-riff: writes the demo riff as a 32-bit float WAV file, once, or repeated to a
// given length with --seconds.

#include "RiffSynth.h"
#include "../render/AudioFileIO.h"

#include <iostream>

namespace
{
const char* const usageText = "usage: velmorant-riff [--seconds N] OUT.wav";

// Gives back the exit code so that callers can print the text and leave in one statement; the
// other failures in main return 2 as well.
int usage()
{
    std::cerr << usageText << std::endl;
    return 2;
}
}

int main (int argc, char* argv[])
{
    juce::String outputPath;
    double seconds = 0.0; // 0: the riff once

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        // Answered as soon as it is reached, so a bad argument standing before it is reported
        // instead.
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usageText << std::endl;
            return 0;
        }
        if (arg == "--version")
        {
            std::cout << "velmorant-riff " << JucePlugin_VersionString << std::endl;
            return 0;
        }
        if (arg == "--seconds")
        {
            // Steps on to the value, and reaching argc means that --seconds was the last argument.
            if (++i == argc)
                return usage();
            const auto value = juce::String::fromUTF8 (argv[i]).trim();
            seconds = value.getDoubleValue();
            // The character test refuses signs and exponents such as "1e3". An empty value passes
            // that test but reads as 0 and is caught by the lower bound; 3600 itself is accepted.
            if (! value.containsOnly ("0123456789.") || seconds <= 0.0 || seconds > 3600.0)
            {
                std::cerr << "velmorant-riff: --seconds takes a length between 0 and 3600 s, not " << value << std::endl;
                return 2;
            }
        }
        else if (outputPath.isEmpty() && ! arg.startsWith ("-"))
            outputPath = arg;
        else
            return usage();
    }

    if (outputPath.isEmpty())
        return usage();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    const double sampleRate = 48000.0;
    // Zero can only mean that --seconds was not given, since the loop refuses it as a value. Both
    // calls produce two channels at the rate written to the file.
    const auto riff = seconds > 0.0 ? RiffSynth::renderRepeated (sampleRate, 2, seconds)
                                    : RiffSynth::render (sampleRate, 2);

    if (auto written = AudioFileIO::writeWav (file, riff, sampleRate); written.failed())
    {
        std::cerr << "velmorant-riff: " << written.getErrorMessage() << std::endl;
        return 2;
    }
    return 0;
}
