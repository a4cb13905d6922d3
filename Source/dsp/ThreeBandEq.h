#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// One smoothed equaliser parameter.
struct EqGlide
{
    float raw = 0.0f;
    bool moving = false;
    double target = 0.0;
    double stage1 = 0.0;
    double stage2 = 0.0;
    double coefficient = 1.0;
    bool logDomain = false;
};

// Low shelf, peaking mid band and high shelf with an output level and an on/off
// switch, driven by one side's nine parameters ("in..." or "out...").
// For now it passes the signal through unchanged at unity level.
class ThreeBandEq
{
public:
    // Looks up the side's nine parameters; `prefix` is "in" or "out".
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

    void prepare (double newSampleRate) noexcept;

    // Once per processing chunk, on the audio thread.
    void update() noexcept;

    // Once per sample frame, before the channels of that frame; returns the level gain.
    float nextLevel() noexcept;

    // Once per channel (0 or 1) per sample frame, after nextLevel(); without the level.
    float process (int channel, float x) noexcept;

    // The smoothed on/off amount, 0 ... 1, for the caller's crossfade.
    float onAmount = 1.0f;

    // Band gain glides (low, mid, high) and the level glide, read to tell whether
    // the equaliser changes the signal at all.
    EqGlide gainGlides[3];
    EqGlide levelGlide;

private:
    std::atomic<float>* parameters[9] {};
    double sampleRate = 44100.0;
};
