#pragma once

#include <cmath>
#include <vector>

// The fixed input the package test renders through the built and the installed plug-ins: a
// plucked two-note chord, a little different on each channel.
namespace PackageSignal
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 100;
    constexpr int numSamples = blockSize * numBlocks;

    inline std::vector<float> channel (int ch)
    {
        constexpr double twoPi = 6.283185307179586;
        std::vector<float> samples ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double tone = std::sin (twoPi * (110.0 + 3.0 * ch) * t) + 0.4 * std::sin (twoPi * 330.0 * t);
            samples[(size_t) i] = (float) (0.3 * std::exp (-2.0 * std::fmod (t, 0.5)) * tone);
        }
        return samples;
    }
}
