#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The oversampling quality of one plug-in instance: a choice for real time and one for
// offline renders, saved in the state's value tree beside the editor's properties (not
// a host parameter: it changes the CPU load and is not for automation). Each property
// is written only when it differs from its default, so a state saved at the defaults
// is exactly what it was before the setting existed, and an older state loads as the
// defaults.
namespace OversamplingQuality
{
    enum class RealTime
    {
        standard,    // the fuzz at 4x the sample rate
        high         // at highRate or above
    };

    enum class Offline
    {
        asRealTime,
        highest      // at highestRate or above
    };

    // The rate in effect: what the audio path runs.
    enum class Level
    {
        standard,
        high,
        highest
    };

    constexpr int standardFactor = 4;
    constexpr double highRate = 705600.0;
    constexpr double highestRate = 1411200.0;

    // The Tube circuit aliases no less above half those rates (its filters and its sag
    // already keep the harmonics low there), so it runs at half of them.
    constexpr int tubeType = 2;    // the "mode" parameter's third choice

    // The oversampling factor of a level for a fuzz type at a sample rate: 4 for
    // standard; otherwise the smallest power of two from 4 on that reaches the level's
    // rate for the type, at most Oversampler::maxFactor.
    int factorFor (Level level, int type, double sampleRate) noexcept;

    // The level the audio path runs while the host renders offline or in real time.
    Level levelInEffect (RealTime realTime, Offline offline, bool isNonRealtime) noexcept;

    // The choices stored in a state tree; a missing or unknown value is the default.
    RealTime readRealTime (const juce::ValueTree& state);
    Offline readOffline (const juce::ValueTree& state);

    // Stores a choice in a state tree, removing its property at the default.
    void write (juce::ValueTree& state, RealTime realTime);
    void write (juce::ValueTree& state, Offline offline);
}
