// velmorant-riff: writes the demo riff as a 32-bit float WAV file.

#include "RiffSynth.h"
#include "../render/AudioFileIO.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: velmorant-riff OUT.wav" << std::endl;
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const double sampleRate = 48000.0;
    const auto riff = RiffSynth::render (sampleRate, 2);

    if (auto written = AudioFileIO::writeWav (file, riff, sampleRate); written.failed())
    {
        std::cerr << "velmorant-riff: " << written.getErrorMessage() << std::endl;
        return 2;
    }
    return 0;
}
