/*
 * Turns the quality settings into an oversampling factor and the delay that comes with it. The
 * settings give a level, the level with fuzz type and sample rate gives a factor, and the factor
 * gives a filter delay, from which latency and padding are derived. The remaining functions keep
 * the two choices as text properties in a state tree. The one thing remembered between calls is
 * the table of filter delays.
 */
#include "OversamplingQuality.h"

#include "dsp/stages/Oversampler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OversamplingQuality
{
namespace
{
    const juce::Identifier realTimeProperty ("oversampling");
    const juce::Identifier offlineProperty ("offlineOversampling");
    const juce::String highValue ("high");
    const juce::String highestValue ("highest");
}

int factorFor (Level level, int type, double sampleRate) noexcept
{
    if (level == Level::standard)
        return standardFactor;

    // For Level::high at 48 kHz the factor doubles from 4 to 8 to 16, since 8 x 48000 = 384000 is
    // below 705600; Tube needs 352800 and stops at 8. Oversampler::maxFactor may end the search
    // earlier.
    const auto rate = (level == Level::high ? highRate : highestRate) / (type == tubeType ? 2.0 : 1.0);
    auto factor = standardFactor;

    while (factor < Oversampler::maxFactor && factor * sampleRate < rate)
        factor *= 2;

    return factor;
}

Level levelInEffect (RealTime realTime, Offline offline, bool isNonRealtime) noexcept
{
    if (isNonRealtime && offline == Offline::highest)
        return Level::highest;

    return realTime == RealTime::high ? Level::high : Level::standard;
}

float filterDelay (int factor)
{
    static const auto delays = []
    {
        std::array<float, Oversampler::maxStages + 1> byStages {};

        for (int stages = 1; stages <= Oversampler::maxStages; ++stages)
        {
            // Prepared for one channel and one sample, just to ask for its latency. Entry 0 stays
            // 0: factor 1 has no stages.
            Oversampler oversampler;
            oversampler.prepare (1 << stages, 1, 1);
            byStages[(size_t) stages] = oversampler.getLatencyInSamples();
        }

        return byStages;
    }();

    return delays[(size_t) Oversampler::stagesForFactor (factor)];
}

int latencyFor (RealTime realTime, Offline offline, double sampleRate)
{
    const auto realTimeLevel = levelInEffect (realTime, offline, false);
    auto longest = 0.0f;

    for (int type = 0; type <= tubeType; ++type)
    {
        longest = std::max (longest, filterDelay (factorFor (realTimeLevel, type, sampleRate)));

        if (offline == Offline::highest)
            longest = std::max (longest, filterDelay (factorFor (Level::highest, type, sampleRate)));
    }

    return (int) std::round (longest);
}

int largestLatency (double sampleRate)
{
    auto largest = 0;

    for (const auto realTime : { RealTime::standard, RealTime::high })
        for (const auto offline : { Offline::asRealTime, Offline::highest })
            largest = std::max (largest, latencyFor (realTime, offline, sampleRate));

    return largest;
}

int paddingFor (int factor, int latency)
{
    // With a latency of 5 and a filter delay of 3.4, the 1.6 left over rounds to 2 and the wet
    // path lags by 5.4.
    return std::max (0, (int) std::round ((float) latency - filterDelay (factor)));
}

RealTime readRealTime (const juce::ValueTree& state)
{
    return state.getProperty (realTimeProperty).toString() == highValue ? RealTime::high : RealTime::standard;
}

Offline readOffline (const juce::ValueTree& state)
{
    return state.getProperty (offlineProperty).toString() == highestValue ? Offline::highest : Offline::asRealTime;
}

void write (juce::ValueTree& state, RealTime realTime)
{
    if (realTime == RealTime::high)
        state.setProperty (realTimeProperty, highValue, nullptr);
    else
        state.removeProperty (realTimeProperty, nullptr);
}

void write (juce::ValueTree& state, Offline offline)
{
    if (offline == Offline::highest)
        state.setProperty (offlineProperty, highestValue, nullptr);
    else
        state.removeProperty (offlineProperty, nullptr);
}

void clear (juce::ValueTree& state)
{
    state.removeProperty (realTimeProperty, nullptr);
    state.removeProperty (offlineProperty, nullptr);
}
}
