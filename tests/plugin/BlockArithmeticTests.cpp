#include "plugin/Parameters.h"
#include "support/ChainHarness.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Several seconds of varied playing: a loud chord, a quiet picked line, a pause,
    // hard hits on both channels and a noise swell, so that every stage swings both
    // ways, saturates, recovers and rests.
    juce::AudioBuffer<float> variedPlaying (double rate, double seconds)
    {
        const auto numSamples = (int) (rate * seconds);
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (99);
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / rate;
            const auto section = (int) (t / 0.5) % 5;
            const auto local = std::fmod (t, 0.5);

            for (int ch = 0; ch < 2; ++ch)
            {
                double x = 0.0;

                if (section == 0)
                    x = 0.9 * std::exp (-3.0 * local) * (std::sin (twoPi * (82.4 + ch) * t) + 0.5 * std::sin (twoPi * 123.5 * t));
                else if (section == 1)
                    x = 0.05 * std::exp (-12.0 * std::fmod (local, 0.125)) * std::sin (twoPi * (330.0 + 110.0 * (int) (local / 0.125)) * t);
                else if (section == 3)
                    x = (ch == 0 ? 1.8 : -1.5) * std::exp (-20.0 * std::fmod (local, 0.1)) * std::sin (twoPi * 196.0 * t);
                else if (section == 4)
                    x = local * 0.6 * (random.nextDouble() - 0.5);

                buffer.setSample (ch, i, (float) x);
            }
        }

        return buffer;
    }

    struct Setting
    {
        const char* name;
        float fuzzFrom, fuzzTo;     // "fuzz" glides from one to the other over the signal
        float tone;
        float gate;
        bool equalisers;
        float mix;
    };
}

static void checkChainAgainstReference (SimdKernels::Level level)
{
    const SimdLevels::Use use (level);
    const Setting settings[] {
        { "clean end, dark", 0.0f, 0.0f, 0.0f, -96.0f, false, 1.0f },
        { "fuzz sweeping up, gate and both equalisers on", 0.0f, 1.0f, 0.5f, -60.0f, true, 1.0f },
        { "full fuzz, bright, half mix", 1.0f, 1.0f, 1.0f, -70.0f, true, 0.5f },
    };

    struct Run
    {
        double rate;
        int type;
        OversamplingQuality::RealTime quality = OversamplingQuality::RealTime::standard;
    };

    const Run runs[] { { 48000.0, 0 }, { 48000.0, 1 }, { 48000.0, 2 }, { 96000.0, 2 },
                       { 48000.0, 1, OversamplingQuality::RealTime::high } };

    for (const auto& run : runs)
    {
        const auto input = variedPlaying (run.rate, 2.5);

        for (const auto& setting : settings)
        {
            ChainHarness fast, reference;
            reference.processor.setReferenceArithmetic (true);

            for (auto* harness : { &fast, &reference })
            {
                harness->set (ParamIds::mode, (float) run.type);
                harness->set (ParamIds::fuzz, setting.fuzzFrom);
                harness->set (ParamIds::tone, setting.tone);
                harness->set (ParamIds::gate, setting.gate);
                harness->set (ParamIds::mix, setting.mix);
                harness->set (ParamIds::inEqOn, setting.equalisers ? 1.0f : 0.0f);
                harness->set (ParamIds::outEqOn, setting.equalisers ? 1.0f : 0.0f);
                harness->set (ParamIds::autoGain, 1.0f);
                harness->set ("inLowGain", 6.0f);
                harness->set ("inHighGain", -4.0f);
                harness->set ("outMidGain", 5.0f);
                harness->set ("outHighGain", -8.0f);
                harness->processor.setRealTimeQuality (run.quality);
                harness->prepare (run.rate, 512);
            }

            std::vector<double> fastGains, referenceGains;

            const auto glide = [&] (ChainHarness& harness, std::vector<double>& gains)
            {
                return [&harness, &gains, &setting, &input] (int start)
                {
                    gains.push_back (harness.processor.getAutoGain().controller.gainDb);
                    const auto position = (float) start / (float) input.getNumSamples();
                    harness.set (ParamIds::fuzz, setting.fuzzFrom + (setting.fuzzTo - setting.fuzzFrom) * position);
                };
            };

            const auto fastOutput = fast.render (input, 512, glide (fast, fastGains));
            const auto referenceOutput = reference.render (input, 512, glide (reference, referenceGains));

            auto worstGainDb = 0.0;

            for (size_t k = 0; k < fastGains.size(); ++k)
                worstGainDb = std::max (worstGainDb, std::abs (fastGains[k] - referenceGains[k]));

            SCOPED_TRACE (testing::Message() << SimdKernels::active().name << ", " << run.rate << " Hz, " << Parameters::modeNames()[run.type] << ", "
                          << fast.processor.getActiveOversamplingFactor() << "x, " << setting.name);
            EXPECT_GT (referenceOutput.getMagnitude (0, referenceOutput.getNumSamples()), 0.01f);
            const auto worstOutput = TestSignals::maxDifference (fastOutput, referenceOutput);
            EXPECT_LT (worstOutput, 1.0e-4f);
            EXPECT_LT (worstGainDb, 0.01);
            const auto name = std::string (SimdKernels::active().name) + "_" + std::to_string ((int) run.rate) + "_"
                              + Parameters::modeNames()[run.type].toStdString() + "_" + setting.name;
            testing::Test::RecordProperty (name + "_worstOutput", std::to_string (worstOutput));
            testing::Test::RecordProperty (name + "_worstGainDb", std::to_string (worstGainDb));
            EXPECT_NE (referenceGains.back(), -12.0);   // the auto gain did move
        }
    }
}

// The processor runs the fuzz circuits and the auto gain's model voices in blocks,
// side by side, with fast shaping functions; the plain one-sample-at-a-time
// arithmetic is kept as the reference. Over several seconds of varied playing, at
// every type and across the fuzz, tone, gate, equaliser and mix settings, with the
// auto gain on, the two outputs agree within -80 dBFS and the auto gain's gain in
// dB within 0.01 dB after every block, with the block kernels of every SIMD level
// this build and processor have.
TEST (BlockArithmetic, ChainMatchesTheScalarReference)
{
    for (const auto level : SimdLevels::available())
    {
        if (level != SimdKernels::Level::scalar)
            checkChainAgainstReference (level);
    }
}
