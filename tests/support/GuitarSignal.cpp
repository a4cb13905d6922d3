/*
 * Makes repeatable test audio in two ways: plucked strings driven by a schedule, and a plain sum
 * of sines. The plucked generators first draw a time-ordered list of plucks from a seeded random
 * source, then render() starts each one at its sample and mixes the strings to stereo. The same
 * random source goes on into render(), so the order of the draws is part of what a seed
 * reproduces. Every generator ends in normalise(), which sets the level over the whole buffer.
 */
#include "GuitarSignal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
    // One string: a noise burst in a delay line of one period, averaged and damped
    // on every pass, so that the upper partials die away faster than the low ones.
    struct PluckedString
    {
        std::vector<float> line;
        int length = 2;
        int position = 0;
        float loss = 0.997f;
        float leftGain = 0.7f, rightGain = 0.7f;

        // Refills the whole line, so a note still ringing on this string is cut off. The period is
        // rounded to whole samples: 82.41 Hz at 48 kHz is 582.45 samples, so the line gets 582. At
        // least two are kept, because tick() averages two neighbours.
        void pluck (double frequency, double sampleRate, float velocity, float brightness, juce::Random& random)
        {
            length = juce::jmax (2, juce::roundToInt (sampleRate / frequency));
            line.assign ((size_t) length, 0.0f);
            position = 0;

            float state = 0.0f;
            double mean = 0.0;

            for (auto& value : line)
            {
                // A one-pole low-pass over noise in -1 ... 1: the state moves towards each new
                // value by the fraction brightness, so a smaller fraction gives a duller pluck.
                state += (random.nextFloat() * 2.0f - 1.0f - state) * brightness;
                value = velocity * state;
                mean += value;
            }

            // The averaging in tick() lets a constant offset through, so it would fade only by the
            // loss factor and outlast the partials. Taking the mean out beforehand prevents that.
            mean /= length;

            for (auto& value : line)
                value -= (float) mean;
        }

        float tick()
        {
            // A string that has not been plucked yet has no line and stays silent.
            if (line.empty())
                return 0.0f;

            const float out = line[(size_t) position];
            const int next = position + 1 == length ? 0 : position + 1;
            // The sample just played is replaced by the damped mean of itself and its neighbour,
            // to be heard one period later. At 82 Hz there are about 82 passes a second, so a loss
            // of 0.996 leaves a low partial at about 0.72 after one second, and 0.99 leaves about
            // 0.44.
            line[(size_t) position] = loss * 0.5f * (out + line[(size_t) next]);
            position = next;
            return out;
        }
    };

    // Uses one gain for all channels, so the stereo balance stays. A target of -20 dB means an RMS
    // of 0.1; peaks are not limited and may pass full scale. Silence gives an RMS of 0 and is left
    // alone, which avoids dividing by zero.
    void normalise (juce::AudioBuffer<float>& buffer, float rmsDb)
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);

        const double rms = std::sqrt (sum / (buffer.getNumChannels() * (double) buffer.getNumSamples()));

        if (rms > 0.0)
            buffer.applyGain ((float) (std::pow (10.0, rmsDb / 20.0) / rms));
    }

    struct PendingPluck
    {
        int sample;
        int string;
        double frequency;
        float velocity;
    };

    // Needs the plucks sorted by sample, since only the front of the list is looked at. Plucks due
    // on the same sample all start before it is mixed, and those at or after numSamples never
    // start.
    juce::AudioBuffer<float> render (std::vector<PluckedString>& strings, std::vector<PendingPluck>& plucks,
                                     double sampleRate, int numSamples, juce::Random& random)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        size_t next = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            while (next < plucks.size() && plucks[next].sample <= i)
            {
                const auto& p = plucks[next++];
                strings[(size_t) p.string].pluck (p.frequency, sampleRate, p.velocity, 0.3f + 0.4f * random.nextFloat(), random);
            }

            float left = 0.0f, right = 0.0f;

            for (auto& string : strings)
            {
                const float x = string.tick();
                left += string.leftGain * x;
                right += string.rightGain * x;
            }

            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }

        return buffer;
    }
}

namespace GuitarSignal
{
    juce::AudioBuffer<float> strummedChords (double sampleRate, double seconds, float rmsDb, std::uint32_t seed)
    {
        // Four-string voicings (Hz) of E, A, D, G and C.
        static constexpr double chords[5][4] = {
            { 82.41, 123.47, 164.81, 207.65 },
            { 110.00, 164.81, 220.00, 277.18 },
            { 146.83, 220.00, 293.66, 369.99 },
            { 98.00, 123.47, 146.83, 196.00 },
            { 130.81, 164.81, 196.00, 261.63 },
        };

        juce::Random random ((juce::int64) seed);
        const int numSamples = (int) (seconds * sampleRate);

        std::vector<PluckedString> strings (4);

        for (int s = 0; s < 4; ++s)
        {
            // Constant-power panning, as the squares of cosine and sine add up to 1. String 0 gets
            // 0.07 pi, so about 0.98 left and 0.22 right; string 3 gets 0.43 pi, the mirror image.
            const double angle = juce::MathConstants<double>::pi * (0.25 + 0.12 * (s - 1.5));
            strings[(size_t) s].leftGain = (float) std::cos (angle);
            strings[(size_t) s].rightGain = (float) std::sin (angle);
            strings[(size_t) s].loss = 0.996f;
        }

        std::vector<PendingPluck> plucks;
        bool down = true;

        for (double t = 0.05; t < seconds; t += 0.5 + 0.5 * random.nextDouble())
        {
            const auto& chord = chords[random.nextInt (5)];
            const float velocity = 0.85f + 0.15f * random.nextFloat();
            double offset = 0.0;

            for (int k = 0; k < 4; ++k)
            {
                // A down stroke runs from string 0 to string 3, an up stroke the other way. Each
                // string follows the one before by 8 to 20 ms, so the last starts 24 to 60 ms
                // after the first.
                const int s = down ? k : 3 - k;
                plucks.push_back ({ (int) ((t + offset) * sampleRate), s, chord[s], velocity * (0.9f + 0.1f * random.nextFloat()) });
                offset += 0.008 + 0.012 * random.nextDouble();
            }

            down = ! down;
        }

        std::sort (plucks.begin(), plucks.end(), [] (const PendingPluck& a, const PendingPluck& b) { return a.sample < b.sample; });

        auto buffer = render (strings, plucks, sampleRate, numSamples, random);
        normalise (buffer, rmsDb);
        return buffer;
    }

    juce::AudioBuffer<float> pluckedNotes (double sampleRate, double seconds, float rmsDb, std::uint32_t seed)
    {
        // A pentatonic scale over two octaves from E2 (Hz).
        static constexpr double notes[] = { 82.41, 98.00, 110.00, 123.47, 146.83, 164.81, 196.00,
                                            220.00, 246.94, 293.66, 329.63 };

        juce::Random random ((juce::int64) seed);
        const int numSamples = (int) (seconds * sampleRate);

        std::vector<PluckedString> strings (1);
        strings[0].loss = 0.99f;
        strings[0].leftGain = 0.75f;
        strings[0].rightGain = 0.66f;

        std::vector<PendingPluck> plucks;

        // The times only rise, so the list is already in the order render() needs. With a single
        // string, each note ends the one before it.
        for (double t = 0.05; t < seconds; t += 1.5 + random.nextDouble())
            plucks.push_back ({ (int) (t * sampleRate), 0, notes[random.nextInt ((int) std::size (notes))],
                                0.6f + 0.4f * random.nextFloat() });

        auto buffer = render (strings, plucks, sampleRate, numSamples, random);
        normalise (buffer, rmsDb);
        return buffer;
    }

    juce::AudioBuffer<float> sustainedNote (double sampleRate, double seconds, float rmsDb)
    {
        const int numSamples = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Detuning by 0.3 Hz sets partial h of the two channels 0.3 h Hz apart, so their phase
            // relation keeps drifting.
            const double fundamental = 110.0 + 0.3 * ch;

            for (int i = 0; i < numSamples; ++i)
            {
                double x = 0.0;

                for (int h = 1; h <= 12; ++h)
                    x += std::sin (2.0 * juce::MathConstants<double>::pi * fundamental * h * i / sampleRate + 0.7 * h) / h;

                buffer.setSample (ch, i, (float) x);
            }
        }

        normalise (buffer, rmsDb);
        return buffer;
    }

    void applyGainDb (juce::AudioBuffer<float>& buffer, float gainDb)
    {
        buffer.applyGain (juce::Decibels::decibelsToGain (gainDb));
    }
}
