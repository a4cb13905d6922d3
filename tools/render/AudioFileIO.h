#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading WAV input and writing 32-bit float WAV output without leaving partial files.
namespace AudioFileIO
{
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    // Mono or stereo WAV, 16/24/32-bit integer or 32-bit float.
    juce::Result readWav (const juce::File& file, Audio& audio);

    // Writes to a temporary file beside the target and renames it into place.
    juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);

    // The same temporary-then-rename rule for any bytes (state blocks).
    juce::Result writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);
}
