#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Runs a whole buffer through a processor in host-sized blocks, as a host would.
namespace OfflineRenderer
{
    // Prepares the processor for the buffer's channel count, sample rate and block size.
    juce::Result prepare (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize);

    // Processes `audio` in place. With `compensate`, the processor's reported latency is
    // dropped from the start (and rendered from silence at the end), so the output lines
    // up with the input and has the same length.
    void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize, bool compensate,
                 const std::function<void (double)>& progress);
}
