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

    // The wet path's delay through the oversampling filters at a factor, in base-rate
    // samples: a fraction, the same at every sample rate. The filters are designed once,
    // by the first call (which allocates); later calls only read.
    float filterDelay (int factor);

    // The latency the host is told: the whole number of samples nearest the longest
    // filter delay among the factors the settings may run at the rate, for the three
    // types: the real-time level's, and the Highest level's when offline renders run it.
    // It follows the settings only, never the fuzz type or the host's offline flag.
    int latencyFor (RealTime realTime, Offline offline, double sampleRate);

    // The largest latency any settings give at the rate.
    int largestLatency (double sampleRate);

    // The whole samples a factor's wet path is delayed by after its last down-sampling
    // stage, so that its delay lies within half a sample of the latency.
    int paddingFor (int factor, int latency);

    // The choices stored in a state tree; a missing or unknown value is the default.
    RealTime readRealTime (const juce::ValueTree& state);
    Offline readOffline (const juce::ValueTree& state);

    // Stores a choice in a state tree, removing its property at the default.
    void write (juce::ValueTree& state, RealTime realTime);
    void write (juce::ValueTree& state, Offline offline);

    // Removes both choices from a state tree.
    void clear (juce::ValueTree& state);
}
