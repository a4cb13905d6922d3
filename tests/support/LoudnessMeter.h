#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <cmath>
#include <vector>

// An independent loudness meter for tests: K-weighted, ungated loudness over the
// most recent window (up to 3 s) of the audio added, in LUFS.
//
// The window stays within the 3 s the meter keeps in short-term mode: raising it
// with ebur128_set_max_window allocates a thousand times too much in the packaged
// library version (1.2.6), gigabytes for a few seconds. Longer spans are measured
// as the mean energy of consecutive windows (see energy()).
class LoudnessMeter
{
public:
    static constexpr unsigned long maxWindowMs = 3000;

    LoudnessMeter (int numChannels, double sampleRate)
        : channels (numChannels),
          state (ebur128_init ((unsigned int) numChannels, (unsigned long) sampleRate, EBUR128_MODE_S))
    {
    }

    ~LoudnessMeter() { ebur128_destroy (&state); }

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    void add (const juce::AudioBuffer<float>& block, int start = 0, int length = -1)
    {
        if (length < 0)
            length = block.getNumSamples() - start;

        interleaved.resize ((size_t) (length * channels));

        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = block.getSample (ch, start + i);

        ebur128_add_frames_float (state, interleaved.data(), (size_t) length);
    }

    // Loudness of the last windowMs (at most maxWindowMs) milliseconds, in LUFS
    // (-inf for silence).
    double window (unsigned long windowMs) const
    {
        double loudness = 0.0;
        ebur128_loudness_window (state, windowMs, &loudness);
        return loudness;
    }

    // The K-weighted energy that a loudness in LUFS stands for, and back: the mean
    // energy of equal windows is the energy of the span they cover.
    static double energy (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }
    static double lufs (double energy) { return -0.691 + 10.0 * std::log10 (energy); }

private:
    int channels;
    ebur128_state* state;
    std::vector<float> interleaved;
};
