// The auto gain's promise, measured from outside with an independent loudness
// meter: with "autogain" on, the effect's output is as loud as its input, whatever
// the fuzz type, "fuzz" and "tone", and it stays so while settings and playing
// level change.

#include "support/ChainHarness.h"
#include "support/GuitarSignal.h"
#include "support/LoudnessMeter.h"

#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr float playingLevelDb = -20.0f;

    int samplesOf (double seconds) { return (int) std::lround (seconds * sampleRate); }

    // Ungated K-weighted loudness (LUFS) of `seconds` (a multiple of 2) from `start`,
    // as the mean energy of 2 s windows; the meter hears one second before `start`
    // to settle its filters.
    double loudness (const juce::AudioBuffer<float>& audio, double start, double seconds)
    {
        LoudnessMeter meter (audio.getNumChannels(), sampleRate);
        const int preRoll = std::min (samplesOf (1.0), samplesOf (start));
        meter.add (audio, samplesOf (start) - preRoll, preRoll);

        const int windows = (int) std::lround (seconds / 2.0);
        double energy = 0.0;

        for (int w = 0; w < windows; ++w)
        {
            meter.add (audio, samplesOf (start + 2.0 * w), samplesOf (2.0));
            energy += LoudnessMeter::energy (meter.window (2000));
        }

        return LoudnessMeter::lufs (energy / windows);
    }

    // 400 ms loudness every 100 ms, for windows ending in (from, to].
    std::vector<double> shortTermLoudness (const juce::AudioBuffer<float>& audio, double from, double to)
    {
        LoudnessMeter meter (audio.getNumChannels(), sampleRate);
        const int step = samplesOf (0.1);
        const int first = std::max (0, samplesOf (from) - samplesOf (1.0));
        meter.add (audio, first, samplesOf (from) - first);
        std::vector<double> values;

        for (int end = samplesOf (from) + step; end <= samplesOf (to); end += step)
        {
            meter.add (audio, end - step, step);
            values.push_back (meter.window (400));
        }

        return values;
    }

    struct Settings
    {
        int type = 0;
        float fuzz = 0.5f;
        float tone = 0.5f;
        float mix = 1.0f;
    };

    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, const Settings& settings,
                                      const std::function<void (ChainHarness&, int)>& beforeBlock = {})
    {
        ChainHarness harness;
        harness.set (ParamIds::mode, (float) settings.type);
        harness.set (ParamIds::fuzz, settings.fuzz);
        harness.set (ParamIds::tone, settings.tone);
        harness.set (ParamIds::mix, settings.mix);
        harness.prepare (sampleRate, blockSize);

        if (! beforeBlock)
            return harness.render (input, blockSize);

        return harness.render (input, blockSize, [&] (int start) { beforeBlock (harness, start); });
    }

    struct ErrorTable
    {
        std::vector<double> errors;

        void add (double error) { errors.push_back (error); }
        double min() const { return *std::min_element (errors.begin(), errors.end()); }
        double max() const { return *std::max_element (errors.begin(), errors.end()); }

        double mean() const
        {
            double sum = 0.0;
            for (auto e : errors)
                sum += e;
            return sum / (double) errors.size();
        }
    };

    const float fuzzSettings[] = { 0.1f, 0.5f, 1.0f };
    const float toneSettings[] = { 0.2f, 0.5f, 0.8f };

    // Output minus input loudness over 8 ... 12 s for every type, "fuzz" and "tone",
    // printed as a table.
    ErrorTable measureAccuracy (const char* title, const juce::AudioBuffer<float>& input)
    {
        const double inputLoudness = loudness (input, 8.0, 4.0);
        ErrorTable table;
        std::printf ("%s: output - input loudness (LU), input %.1f LUFS\n", title, inputLoudness);
        std::printf ("  %-10s", "type");

        for (auto fuzz : fuzzSettings)
            for (auto tone : toneSettings)
                std::printf ("  f%.1f/t%.1f", (double) fuzz, (double) tone);

        std::printf ("\n");

        for (int type = 0; type < 3; ++type)
        {
            std::printf ("  %-10s", Parameters::modeNames()[type].toRawUTF8());

            for (auto fuzz : fuzzSettings)
            {
                for (auto tone : toneSettings)
                {
                    const auto output = process (input, { type, fuzz, tone });
                    const double error = loudness (output, 8.0, 4.0) - inputLoudness;
                    table.add (error);
                    std::printf ("  %+9.2f", error);
                }
            }

            std::printf ("\n");
        }

        std::printf ("  min %+.2f  max %+.2f  mean %+.2f LU\n", table.min(), table.max(), table.mean());
        return table;
    }
}

TEST (AutoGainLoudness, StrummedChordsComeOutAsLoudAsTheyGoIn)
{
    const auto input = GuitarSignal::strummedChords (sampleRate, 12.0, playingLevelDb, 11);
    const auto table = measureAccuracy ("Strummed chords", input);
    size_t index = 0;

    for (int type = 0; type < 3; ++type)
        for (auto fuzz : fuzzSettings)
            for (auto tone : toneSettings)
                EXPECT_NEAR (table.errors[index++], 0.0, 1.0)
                    << "type " << type << ", fuzz " << fuzz << ", tone " << tone;
}

// Sparse notes die away between plucks; the gain averages over seconds, so the
// match is looser here. The bound only catches a gain that has gone astray.
TEST (AutoGainLoudness, SparsePluckedNotesStayNearTheInputLoudness)
{
    const auto input = GuitarSignal::pluckedNotes (sampleRate, 12.0, playingLevelDb - 4.0f, 23);
    const auto table = measureAccuracy ("Sparse plucked notes", input);

    EXPECT_GT (table.min(), -6.0);
    EXPECT_LT (table.max(), 6.0);
}

namespace
{
    // Largest |output - input| of the 400 ms loudness, over windows ending in (from, to].
    double worstShortTermError (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                double from, double to)
    {
        const auto in = shortTermLoudness (input, from, to);
        const auto out = shortTermLoudness (output, from, to);
        double worst = 0.0;

        for (size_t w = 0; w < in.size(); ++w)
            worst = std::max (worst, std::abs (out[w] - in[w]));

        return worst;
    }

    // Calls `change` once, before the first block that starts at or after `seconds`.
    std::function<void (ChainHarness&, int)> at (double seconds, std::function<void (ChainHarness&)> change)
    {
        auto done = std::make_shared<bool> (false);
        return [done, seconds, change] (ChainHarness& harness, int start)
        {
            if (! *done && start >= samplesOf (seconds))
            {
                *done = true;
                change (harness);
            }
        };
    }
}

// While "fuzz" glides from 0.3 to 0.8 the model's predicted change moves the gain at
// once, so a steady note never gets much louder or quieter than the input. (A steady
// note, because the fuzz flattens the decay of plucked notes, which alone moves the
// 400 ms loudness of the output away from the input's by more than that.)
TEST (AutoGainDynamics, FuzzMoveKeepsTheShortTermLoudness)
{
    constexpr double moveAt = 6.0;
    const auto input = GuitarSignal::sustainedNote (sampleRate, 10.0, playingLevelDb);

    for (int type = 0; type < 3; ++type)
    {
        SCOPED_TRACE (Parameters::modeNames()[type]);
        const auto output = process (input, { type, 0.3f, 0.5f },
                                     at (moveAt, [] (ChainHarness& h) { h.set (ParamIds::fuzz, 0.8f); }));

        const double worstBefore = worstShortTermError (input, output, 3.0, moveAt);
        const double worst = worstShortTermError (input, output, moveAt, 10.0);
        std::printf ("fuzz 0.3 -> 0.8, %s: worst 400 ms error %.2f LU before the move, %.2f LU from it on\n",
                     Parameters::modeNames()[type].toRawUTF8(), worstBefore, worst);
        EXPECT_LE (worstBefore, 2.0);
        EXPECT_LE (worst, 2.0);
    }
}

// Playing 30 dB louder restarts the statistics; fast mode brings the output back to
// the input's loudness within a second.
TEST (AutoGainDynamics, LevelJumpReconvergesWithinOneSecond)
{
    constexpr double jumpAt = 6.0;
    auto input = GuitarSignal::sustainedNote (sampleRate, 9.0, playingLevelDb);
    input.applyGain (0, samplesOf (jumpAt), juce::Decibels::decibelsToGain (-25.0f));
    input.applyGain (samplesOf (jumpAt), input.getNumSamples() - samplesOf (jumpAt), juce::Decibels::decibelsToGain (5.0f));

    for (int type = 0; type < 3; ++type)
    {
        SCOPED_TRACE (Parameters::modeNames()[type]);
        const auto output = process (input, { type, 0.5f, 0.5f });

        const double before = worstShortTermError (input, output, 3.0, jumpAt);
        const double settled = worstShortTermError (input, output, jumpAt + 1.0, 9.0);
        std::printf ("+30 dB jump, %s: worst 400 ms error %.2f LU before, %.2f LU from 1 s after\n",
                     Parameters::modeNames()[type].toRawUTF8(), before, settled);

        EXPECT_LE (before, 1.0);
        EXPECT_LE (settled, 1.0);
    }
}

// With "autogain" switched off, G glides to exactly 1: a few tens of milliseconds
// later the output is the same as that of an instance that never had it on.
TEST (AutoGainDynamics, SwitchedOffTheWetGainGlidesToOne)
{
    constexpr double switchAt = 4.0;
    const auto input = GuitarSignal::strummedChords (sampleRate, 5.0, playingLevelDb, 5);
    const Settings settings { 1, 0.7f, 0.4f };

    const auto switched = process (input, settings,
                                   at (switchAt, [] (ChainHarness& h) { h.set (ParamIds::autoGain, 0.0f); }));
    const auto neverOn = process (input, settings,
                                  at (0.0, [] (ChainHarness& h) { h.set (ParamIds::autoGain, 0.0f); }));

    // Before the switch the auto gain is doing something.
    const int switchSample = (samplesOf (switchAt) + blockSize - 1) / blockSize * blockSize;
    EXPECT_GT (std::abs (loudness (switched, 2.0, 2.0) - loudness (neverOn, 2.0, 2.0)), 1.0);

    const int settled = switchSample + samplesOf (0.06);
    int differing = 0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < input.getNumSamples(); ++i)
            differing += switched.getSample (ch, i) != neverOn.getSample (ch, i) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

// A half mix of dry and auto-gained wet keeps the input's loudness too: the mix
// correction makes up for the partial correlation of dry and fuzz.
TEST (AutoGainDynamics, HalfMixKeepsTheInputLoudness)
{
    const auto input = GuitarSignal::strummedChords (sampleRate, 12.0, playingLevelDb, 11);
    const double inputLoudness = loudness (input, 8.0, 4.0);

    for (int type = 0; type < 3; ++type)
    {
        SCOPED_TRACE (Parameters::modeNames()[type]);
        const auto output = process (input, { type, 1.0f, 0.5f, 0.5f });
        const double error = loudness (output, 8.0, 4.0) - inputLoudness;
        std::printf ("mix 0.5, fuzz 1, %s: %+.2f LU\n", Parameters::modeNames()[type].toRawUTF8(), error);
        EXPECT_NEAR (error, 0.0, 1.0);
    }
}

// Switching the input equaliser off while the tracking voices have settled moves the
// gain by the loudness ratio they measured after the fuzz, as the switch fades.
TEST (AutoGainDynamics, InputEqualiserSwitchRescalesByTheTrackedRatio)
{
    constexpr double switchAt = 6.0;
    const auto input = GuitarSignal::strummedChords (sampleRate, 6.4, playingLevelDb, 13);
    ChainHarness harness;
    harness.set (ParamIds::fuzz, 0.1f);
    harness.set ("inLevel", -12.0f);
    harness.set ("inLowGain", 6.0f);
    harness.prepare (sampleRate, blockSize);

    double gainBefore = 0.0, expectedChange = 0.0, trackAge = 0.0;
    bool switched = false;

    harness.render (input, blockSize, [&] (int start)
    {
        if (switched || start < samplesOf (switchAt))
            return;

        const auto& autoGain = harness.processor.getAutoGain();
        const auto& c = autoGain.controller;
        const double clean = LoudnessModel::voiceEnergy (autoGain.model.eqTrackClean, &ModelVoice::reference,
                                                         c.lastLowGain, c.lastHighGain);
        const double equalised = LoudnessModel::voiceEnergy (autoGain.model.eqTrackEq, &ModelVoice::reference,
                                                             c.lastLowGain, c.lastHighGain);
        gainBefore = c.gainDb;
        expectedChange = 10.0 * std::log10 (equalised / clean);
        trackAge = c.trackAge;
        harness.set (ParamIds::inEqOn, 0.0f);
        switched = true;
    });

    const double change = harness.processor.getAutoGain().controller.gainDb - gainBefore;
    std::printf ("input EQ off: gainDb change %+.2f dB, expected %+.2f dB\n", change, expectedChange);

    ASSERT_TRUE (switched);
    ASSERT_GT (trackAge, 0.25) << "the input equaliser with these settings must count as active";
    ASSERT_GT (std::abs (expectedChange), 3.0);
    EXPECT_NEAR (change, expectedChange, 0.3);
}
