#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace BenchSignals
{
    // One second of a decaying two-note chord with a little noise, stereo: the playing that
    // the in-process and the hosted chain benchmarks both measure.
    inline juce::AudioBuffer<float> chord (double rate)
    {
        const auto length = (int) rate;
        juce::AudioBuffer<float> input (2, length);
        juce::Random random (5);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto t = i / rate;
                const auto note = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + ch) * t)
                                + 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 164.8 * t);
                input.setSample (ch, i, (float) (0.3 * std::exp (-3.0 * t) * note) + 0.002f * (random.nextFloat() - 0.5f));
            }
        }

        return input;
    }
}
