// Ten minutes of playing per fuzz type with the auto gain on and the settings moving all
// the time, as a long session would: the output stays finite, the auto-gained wet signal
// never outgrows its peak limit, and once the settings and the playing level come to rest
// the output is still as loud as the input, within 1 LU, measured with an independent
// loudness meter.

#include "support/ChainHarness.h"
#include "support/GuitarSignal.h"
#include "support/LoudnessMeter.h"

#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double sessionSeconds = 600.0;
constexpr double movingSeconds = 570.0; // then settings and playing level rest for the last 30 s
constexpr double measuredSeconds = 18.0; // the loudness comparison: the last 18 s

int samplesOf (double seconds) { return (int) std::lround (seconds * sampleRate); }

// Slow, unrelated periods so that the settings meet in ever new combinations.
double wave (double t, double period, double phase = 0.0)
{
    return std::sin (2.0 * juce::MathConstants<double>::pi * t / period + phase);
}

struct Session
{
    bool allFinite = true;
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    double restingInputLufs = 0.0;
    double restingOutputLufs = 0.0;
};

Session playSession (int mode)
{
    ChainHarness h;
    h.set ("mode", (float) mode);
    h.set ("autogain", 1.0f);
    h.set ("mix", 1.0f);
    h.set ("volume", 0.0f);
    h.set ("gate", -96.0f);
    h.prepare (sampleRate, blockSize);

    // A minute of strummed chords, played again and again at a slowly changing level.
    const auto riff = GuitarSignal::strummedChords (sampleRate, 60.0, -20.0f, 11u + (std::uint32_t) mode);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    LoudnessMeter inputMeter (2, sampleRate), outputMeter (2, sampleRate);
    double inputEnergy = 0.0, outputEnergy = 0.0;
    int windowsMeasured = 0;
    const int measureFrom = samplesOf (sessionSeconds - measuredSeconds - 1.0);
    const int windowLength = samplesOf (3.0);

    Session session;

    for (int start = 0; start < samplesOf (sessionSeconds); start += blockSize)
    {
        const double t = start / sampleRate;

        if (t < movingSeconds)
        {
            h.set ("fuzz", (float) (0.5 + 0.45 * wave (t, 37.0)));
            h.set ("tone", (float) (0.5 + 0.45 * wave (t, 23.0, 1.0)));
            h.set ("inMidGain", (float) (9.0 * wave (t, 51.0, 2.0)));
        }
        else
        {
            h.set ("fuzz", 0.6f);
            h.set ("tone", 0.5f);
            h.set ("inMidGain", 0.0f);
        }

        // The playing level drifts by up to 6 dB either way, and rests with the settings.
        const float level = t < movingSeconds ? juce::Decibels::decibelsToGain ((float) (6.0 * wave (t, 83.0))) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, level * riff.getSample (ch, (start + i) % riff.getNumSamples()));

        session.inputPeak = std::max (session.inputPeak, block.getMagnitude (0, blockSize));
        if (start >= measureFrom)
            inputMeter.add (block);

        h.processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                session.allFinite = session.allFinite && std::isfinite (block.getSample (ch, i));
        session.outputPeak = std::max (session.outputPeak, block.getMagnitude (0, blockSize));

        if (start >= measureFrom)
        {
            outputMeter.add (block);
            // A 3 s window ends every 3 s after the meter's first second of settling.
            const int sinceSettled = start + blockSize - measureFrom - samplesOf (1.0);
            if (sinceSettled >= windowLength && sinceSettled % windowLength < blockSize)
            {
                inputEnergy += LoudnessMeter::energy (inputMeter.window (3000));
                outputEnergy += LoudnessMeter::energy (outputMeter.window (3000));
                ++windowsMeasured;
            }
        }
    }

    session.restingInputLufs = LoudnessMeter::lufs (inputEnergy / std::max (1, windowsMeasured));
    session.restingOutputLufs = LoudnessMeter::lufs (outputEnergy / std::max (1, windowsMeasured));
    return session;
}

class Soak : public ::testing::TestWithParam<int>
{
};

TEST_P (Soak, TenMinutesWithAutoGainAndMovingSettings)
{
    const auto session = playSession (GetParam());

    EXPECT_TRUE (session.allFinite);
    // The auto gain keeps the wet peak within 4 times the dry peak; the wet signal is all
    // there is at full mix and 0 dB volume.
    EXPECT_LE (session.outputPeak, 4.0f * session.inputPeak);
    EXPECT_NEAR (session.restingOutputLufs, session.restingInputLufs, 1.0);

    RecordProperty ("loudness_error_lu", juce::String (session.restingOutputLufs - session.restingInputLufs, 2).toStdString());
    RecordProperty ("peak_ratio", juce::String (session.outputPeak / session.inputPeak, 2).toStdString());
    std::printf ("soak %d: loudness error %.2f LU, output/input peak %.2f\n", GetParam(),
                 session.restingOutputLufs - session.restingInputLufs, (double) (session.outputPeak / session.inputPeak));
}

std::string typeName (const ::testing::TestParamInfo<int>& testInfo)
{
    return Parameters::modeNames()[testInfo.param].toStdString();
}

INSTANTIATE_TEST_SUITE_P (FuzzTypes, Soak, ::testing::Values (0, 1, 2), typeName);
}
