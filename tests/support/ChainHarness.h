#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// A processor under test with helpers to set parameters in their own units and to
// render a signal through processBlock in host blocks of a chosen size.
struct ChainHarness
{
    FuzzBoxProcessor processor;

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setMono()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (layout);
    }

    void prepare (double sampleRate, int blockSize)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Renders `input` in host blocks of `blockSize` samples; `beforeBlock` (if any)
    // is called with the start sample of each block before it is processed.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize,
                                     const std::function<void (int)>& beforeBlock = {})
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            if (beforeBlock)
                beforeBlock (start);

            const auto length = std::min (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }

        return output;
    }
};

namespace TestSignals
{
    // A decaying, slightly detuned two-note chord per channel, with a little noise,
    // so that left and right differ.
    inline juce::AudioBuffer<float> chord (int numChannels, int numSamples, double sampleRate, float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (1234);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = (double) i / sampleRate;
                const auto envelope = std::exp (-2.0 * t);
                const auto tone = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 3.0 * ch) * t)
                                + 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 164.8 * t + ch);
                buffer.setSample (ch, i, (float) (amplitude * envelope * tone / 1.6)
                                             + 0.001f * (random.nextFloat() - 0.5f));
            }
        }

        return buffer;
    }

    inline juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, double hz, float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate)));

        return buffer;
    }

    // Largest absolute difference between two buffers of equal shape.
    inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto worst = 0.0f;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const auto difference = std::abs (a.getSample (ch, i) - b.getSample (ch, i));

                if (! std::isfinite (difference))
                    return std::numeric_limits<float>::infinity();

                worst = std::max (worst, difference);
            }

        return worst;
    }
}
