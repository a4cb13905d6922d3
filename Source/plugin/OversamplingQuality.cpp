/*
 * Turns stored quality choices into an oversampling factor. The read functions get the choices
 * from the state tree, levelInEffect combines them with the host's render mode, and factorFor
 * finds the factor for that level. The write functions pass no undo manager, so a change of
 * quality is not an undoable step.
 */
#include "OversamplingQuality.h"

#include "dsp/stages/Oversampler.h"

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

    const auto rate = (level == Level::high ? highRate : highestRate) / (type == tubeType ? 2.0 : 1.0);
    auto factor = standardFactor;

    // At 48000 Hz a target of 352800 passes 4 (192000) and stops at 8 (384000). Reaching the
    // target exactly is enough, and maxFactor ends the search even if the target is not met.
    while (factor < Oversampler::maxFactor && factor * sampleRate < rate)
        factor *= 2;

    return factor;
}

Level levelInEffect (RealTime realTime, Offline offline, bool isNonRealtime) noexcept
{
    // Offline rendering without the highest choice falls through to the real-time choice.
    if (isNonRealtime && offline == Offline::highest)
        return Level::highest;

    return realTime == RealTime::high ? Level::high : Level::standard;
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
}
