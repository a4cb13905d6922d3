/*
 * Builds the riff by mixing plucked strings into a silent buffer. render walks a table of chords
 * and starts three strings for each, slightly apart; pluck adds its string to what is already
 * there, so overlapping notes sum. One random generator runs through all the plucks, so changing
 * their order or number changes the noise of later ones.
 */
#include "RiffSynth.h"

#include <cmath>
#include <vector>

namespace RiffSynth
{
namespace
{
    // One plucked string: a noise burst circulating in a damped delay line.
    void pluck (juce::AudioBuffer<float>& out, int startSample, double frequency, float level,
                double sampleRate, double seconds, juce::Random& random)
    {
        // The delay length sets the pitch: at 48 kHz, 82.41 Hz gives 582 samples.
        const int period = juce::jmax (2, (int) std::lround (sampleRate / frequency));
        std::vector<float> line ((size_t) period);
        for (auto& s : line)
            s = (random.nextFloat() * 2.0f - 1.0f) * level;

        // Cuts the string at the buffer's end; a start beyond it gives a negative length and adds
        // nothing.
        const int length = juce::jmin ((int) (seconds * sampleRate), out.getNumSamples() - startSample);
        float previous = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            auto& s = line[(size_t) (i % period)];
            const float next = 0.996f * 0.5f * (s + previous);
            // Saved before the overwrite, so the filter averages two values read from the line,
            // not its own output. The averaging dulls the tone and 0.996 makes it fade.
            previous = s;
            s = next;
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                out.addSample (ch, startSample + i, ch == 0 ? next : next * 0.9f);
        }
    }

    double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
}

juce::AudioBuffer<float> render (double sampleRate, int numChannels)
{
    struct Hit
    {
        double time;
        int root; // power chord: root, fifth, octave
        double length;
    };

    // E5, E5, G5, A5 ... then a held E5.
    const Hit riff[] = {
        { 0.00, 40, 0.40 }, { 0.45, 40, 0.40 }, { 0.90, 43, 0.40 }, { 1.35, 45, 0.70 },
        { 2.10, 40, 0.40 }, { 2.55, 40, 0.40 }, { 3.00, 46, 0.30 }, { 3.30, 45, 0.70 },
        { 4.20, 40, 2.00 },
    };

    // The last string ends at 4.2 + 0.016 + 2.0 = 6.216 s, which leaves a short silence before a
    // repeat.
    juce::AudioBuffer<float> out (numChannels, (int) (6.5 * sampleRate));
    out.clear();
    // The fixed seed gives the same riff on each run.
    juce::Random random (1234);

    for (const auto& hit : riff)
    {
        const int start = (int) (hit.time * sampleRate);
        int offset = 0;
        for (int interval : { 0, 7, 12 })
        {
            pluck (out, start + offset, midiToHz (hit.root + interval), 0.12f, sampleRate, hit.length, random);
            offset += (int) (0.008 * sampleRate); // a downstroke strums low to high
        }
    }

    return out;
}

juce::AudioBuffer<float> renderRepeated (double sampleRate, int numChannels, double seconds)
{
    const auto riff = render (sampleRate, numChannels);
    juce::AudioBuffer<float> out (numChannels, (int) std::lround (seconds * sampleRate));

    // For 10 s at 48 kHz, the first pass copies 312000 samples and the second is cut to 168000.
    // The passes cover the whole buffer, so it needs no clearing.
    for (int start = 0; start < out.getNumSamples(); start += riff.getNumSamples())
    {
        const int length = juce::jmin (riff.getNumSamples(), out.getNumSamples() - start);
        for (int ch = 0; ch < numChannels; ++ch)
            out.copyFrom (ch, start, riff, ch, 0, length);
    }

    return out;
}
}
