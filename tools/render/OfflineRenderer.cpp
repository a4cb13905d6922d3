/*
 * Sets a processor up for offline work with one input and one output bus, then pushes a buffer
 * through it block by block and writes the result over the input. prepare must succeed before
 * render, with the same block size and channel count. With compensation on, render runs past the
 * input's end by the latency and shifts the output back by as much.
 */
#include "OfflineRenderer.h"

namespace OfflineRenderer
{
juce::Result prepare (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in does not accept " + set.getDescription() + " audio");

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.setNonRealtime (true);
    // Comes after the layout, rate and offline flag, so the processor can rely on them while it
    // sets itself up.
    processor.prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize, bool compensate,
             const std::function<void (double)>& progress)
{
    const int numChannels = audio.getNumChannels();
    const int length = audio.getNumSamples();
    const int latency = compensate ? juce::jmax (0, processor.getLatencySamples()) : 0;
    const int total = length + latency;

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int count = juce::jmin (blockSize, total - start);
        block.setSize (numChannels, count, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // With 1000 samples, latency 100 and blocks of 512, the block at 512 takes 488 input
            // samples and 24 zeros; the block at 1024 is all silence.
            const int fromInput = juce::jlimit (0, count, length - start);
            if (fromInput > 0)
                block.copyFrom (ch, 0, audio, ch, start, fromInput);
            if (fromInput < count)
                block.clear (ch, fromInput, count - fromInput);
        }

        processor.processBlock (block, midi);

        // Output sample `start + i` belongs at `start + i - latency`.
        for (int i = 0; i < count; ++i)
        {
            // The latency is never negative, so a write lands on input that has already been read.
            const int target = start + i - latency;
            if (target >= 0 && target < length)
                for (int ch = 0; ch < numChannels; ++ch)
                    audio.setSample (ch, target, block.getSample (ch, i));
        }

        if (progress)
            progress ((double) (start + count) / (double) total);
    }
}
}
