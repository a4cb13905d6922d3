#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Guitar-like stereo test signals made from plucked strings (a noise burst
// circulating in a damped delay line, one line per string), panned per string.
namespace GuitarSignal
{
    // Four-string chords strummed down and up, a new chord every 0.5 ... 1 s,
    // scaled to the given RMS level (dBFS over both channels).
    juce::AudioBuffer<float> strummedChords (double sampleRate, double seconds, float rmsDb, std::uint32_t seed);

    // Single plucked notes, one every 1.5 ... 2.5 s, dying away in between, scaled
    // to the given RMS level (dBFS over both channels).
    juce::AudioBuffer<float> pluckedNotes (double sampleRate, double seconds, float rmsDb, std::uint32_t seed);

    // One steady note that neither decays nor changes (A2 with its first twelve
    // partials, the right channel a little detuned), at the given RMS level.
    juce::AudioBuffer<float> sustainedNote (double sampleRate, double seconds, float rmsDb);

    // Scales the buffer by a level in dB.
    void applyGainDb (juce::AudioBuffer<float>& buffer, float gainDb);
}
