#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short guitar-like riff made of plucked strings (Karplus-Strong), for demos.
namespace RiffSynth
{
    juce::AudioBuffer<float> render (double sampleRate, int numChannels);

    // The riff played again and again, back to back, cut at the given length.
    juce::AudioBuffer<float> renderRepeated (double sampleRate, int numChannels, double seconds);
}
