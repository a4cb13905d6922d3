#include "support/ChainHarness.h"
#include "support/EqReference.h"

#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
    // The latency the plug-in must report: that of JUCE's 4x half-band IIR oversampler.
    int expectedLatency (int numChannels)
    {
        juce::dsp::Oversampling<float> reference ((size_t) numChannels, 2,
                                                   juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (512);
        return (int) std::round (reference.getLatencyInSamples());
    }

    // `input` delayed by `latency` samples (zeros in front), times `gain`.
    juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int latency, float gain)
    {
        juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
        result.clear();

        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = latency; i < input.getNumSamples(); ++i)
                result.setSample (ch, i, gain * input.getSample (ch, i - latency));

        return result;
    }

    float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
    {
        auto largest = 0.0f;

        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));

        return largest;
    }

    // The longest run of exact zeros in [from, to).
    int longestSilentRun (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
    {
        int run = 0, longest = 0;

        for (int i = from; i < to; ++i)
        {
            run = buffer.getSample (channel, i) == 0.0f ? run + 1 : 0;
            longest = std::max (longest, run);
        }

        return longest;
    }

    float rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

        return (float) std::sqrt (sum / (to - from));
    }
}

TEST (Chain, ProcessBlockBeforePrepareLeavesTheBufferAlone)
{
    ChainHarness harness;
    auto buffer = TestSignals::chord (2, 256, 44100.0, 0.5f);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    const juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    harness.processor.processBlock (buffer, midi);

    EXPECT_TRUE (std::isnan (buffer.getSample (0, 10)));
    buffer.setSample (0, 10, 0.0f);
    auto expected = original;
    expected.setSample (0, 10, 0.0f);
    EXPECT_EQ (TestSignals::maxDifference (buffer, expected), 0.0f);
}

TEST (Chain, ReportsTheOversamplerLatencyFromConstructionOn)
{
    ChainHarness harness;
    EXPECT_EQ (harness.processor.getLatencySamples(), expectedLatency (2)) << "before any prepareToPlay";
    EXPECT_GT (harness.processor.getLatencySamples(), 0);

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        harness.prepare (rate, 512);
        EXPECT_EQ (harness.processor.getLatencySamples(), expectedLatency (2)) << rate;
    }
}

// With "mix" at 0 the output is the input, as late as the reported latency, times the gate.
TEST (Chain, DryMixIsTheDelayedInputTimesTheGate)
{
    struct Case
    {
        float gate, floor, gain;
    };

    const Case cases[] {
        { -96.0f, -60.0f, 1.0f },   // gate off
        { 0.0f, -20.0f, 0.1f },     // gate shut, resting on a -20 dB floor
        { 0.0f, -60.0f, 0.0f },     // gate shut, no floor
    };

    for (const auto& test : cases)
    {
        for (const auto type : { 0, 2 })
        {
            SCOPED_TRACE (testing::Message() << "gate " << test.gate << ", floor " << test.floor << ", type " << type);
            ChainHarness harness;
            harness.set (ParamIds::mix, 0.0f);
            harness.set (ParamIds::gate, test.gate);
            harness.set (ParamIds::gateFloor, test.floor);
            harness.set (ParamIds::mode, (float) type);
            harness.set (ParamIds::fuzz, 0.9f);
            harness.prepare (44100.0, 512);

            const auto input = TestSignals::chord (2, 44100, 44100.0, 0.5f);
            const auto output = harness.render (input, 512);
            const auto latency = harness.processor.getLatencySamples();

            EXPECT_LT (TestSignals::maxDifference (output, delayed (input, latency, test.gain)), 1e-7f);
        }
    }
}

TEST (Chain, MonoLayoutProcessesOnlyTheFirstChannel)
{
    ChainHarness harness;
    harness.setMono();
    harness.set (ParamIds::mix, 0.0f);
    harness.prepare (48000.0, 256);
    EXPECT_EQ (harness.processor.getLatencySamples(), expectedLatency (1));

    auto input = TestSignals::chord (2, 4800, 48000.0, 0.5f);
    input.setSample (1, 100, 99.0f);   // runaway sample on the untouched channel
    const auto output = harness.render (input, 256);

    const auto latency = harness.processor.getLatencySamples();
    auto firstExpected = delayed (input, latency, 1.0f);

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        ASSERT_NEAR (output.getSample (0, i), firstExpected.getSample (0, i), 1e-7f) << i;
        ASSERT_EQ (output.getSample (1, i), i == 100 ? 0.0f : input.getSample (1, i)) << i;
    }
}

TEST (Chain, SilenceGivesSilenceForEveryType)
{
    for (int type = 0; type < 3; ++type)
    {
        ChainHarness harness;
        harness.set (ParamIds::mode, (float) type);
        harness.set (ParamIds::fuzz, 1.0f);
        harness.set (ParamIds::volume, 12.0f);
        harness.prepare (48000.0, 512);

        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        const auto output = harness.render (silence, 512);

        EXPECT_LT (output.getMagnitude (0, output.getNumSamples()), 1e-5f) << "type " << type;
    }
}

TEST (Chain, HostBlockSizeDoesNotChangeTheOutput)
{
    // Prepared for 256; hosts then send blocks of that size, larger, smaller and odd.
    const auto input = TestSignals::chord (2, 24000, 48000.0, 0.7f);

    auto renderWithBlocks = [&input] (int hostBlock)
    {
        ChainHarness harness;
        harness.set (ParamIds::mode, 1.0f);
        harness.set (ParamIds::gate, -50.0f);
        harness.prepare (48000.0, 256);

        // Moved after preparation: every ramp runs from the first sample on.
        harness.set (ParamIds::fuzz, 0.9f);
        harness.set (ParamIds::tone, 0.2f);
        harness.set (ParamIds::volume, -6.0f);
        harness.set (ParamIds::mix, 0.7f);
        return harness.render (input, hostBlock);
    };

    const auto reference = renderWithBlocks (256);

    for (const auto hostBlock : { 1000, 100, 1, 7, 333 })
        EXPECT_LT (TestSignals::maxDifference (renderWithBlocks (hostBlock), reference), 1e-7f) << hostBlock;
}

TEST (Chain, OneSampleChunksWhenPreparedForOneOrNoSamples)
{
    const auto input = TestSignals::chord (2, 4000, 44100.0, 0.5f);
    ChainHarness reference;
    reference.prepare (44100.0, 512);
    const auto expected = reference.render (input, 512);

    for (const auto prepared : { 0, 1 })
    {
        ChainHarness harness;
        harness.prepare (44100.0, prepared);
        EXPECT_LT (TestSignals::maxDifference (harness.render (input, 64), expected), 1e-7f) << prepared;
    }
}

TEST (Chain, BadSamplesAreSilencedAndNeverPoisonLaterOutput)
{
    const auto clean = TestSignals::chord (2, 48000, 48000.0, 0.5f);
    auto dirty = clean;
    auto cleaned = clean;

    const struct
    {
        int channel, index;
        float value;
    } bad[] {
        { 0, 1000, std::numeric_limits<float>::quiet_NaN() },
        { 1, 1001, std::numeric_limits<float>::infinity() },
        { 0, 5000, -std::numeric_limits<float>::infinity() },
        { 1, 9000, 65.0f },
        { 0, 9001, -80.0f },
        { 1, 20000, 1.0e30f },
    };

    for (const auto& sample : bad)
    {
        dirty.setSample (sample.channel, sample.index, sample.value);
        cleaned.setSample (sample.channel, sample.index, 0.0f);
    }

    // A magnitude of exactly 64 passes.
    dirty.setSample (0, 30000, 64.0f);
    cleaned.setSample (0, 30000, 64.0f);

    for (const auto mix : { 0.0f, 1.0f })
    {
        ChainHarness dirtyHarness, cleanHarness;

        for (auto* harness : { &dirtyHarness, &cleanHarness })
        {
            harness->set (ParamIds::mix, mix);
            harness->set (ParamIds::fuzz, 0.6f);
            harness->set (ParamIds::gate, -60.0f);
            harness->prepare (48000.0, 512);
        }

        const auto output = dirtyHarness.render (dirty, 512);
        EXPECT_EQ (TestSignals::maxDifference (output, cleanHarness.render (cleaned, 512)), 0.0f) << "mix " << mix;

        if (mix == 0.0f)
        {
            EXPECT_EQ (output.getSample (0, 30000 + dirtyHarness.processor.getLatencySamples()), 64.0f);
        }
    }
}

TEST (Chain, BypassCrossfadesToTheDelayedDryInTwentyMilliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int switchAt = 9216;                   // a block boundary
    constexpr int fadeSteps = (int) (0.02 * rate);   // 960
    const auto input = TestSignals::chord (2, 24000, rate, 0.5f);

    auto makeHarness = [] (ChainHarness& harness)
    {
        harness.set (ParamIds::fuzz, 0.7f);
        harness.set (ParamIds::gate, 0.0f);           // shut, on a -20 dB floor: bypass removes it
        harness.set (ParamIds::gateFloor, -20.0f);
        harness.prepare (rate, 512);
    };

    ChainHarness active, bypassed;
    makeHarness (active);
    makeHarness (bypassed);

    const auto effect = active.render (input, 512);
    const auto output = bypassed.render (input, 512, [&bypassed] (int start)
    {
        if (start == switchAt)
            bypassed.set (ParamIds::bypass, 1.0f);
    });

    const auto dry = delayed (input, bypassed.processor.getLatencySamples(), 1.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto b = i < switchAt ? 0.0 : std::min (1.0, (i - switchAt + 1) / (double) fadeSteps);
            const auto expected = effect.getSample (ch, i) + (dry.getSample (ch, i) - effect.getSample (ch, i)) * b;
            // The ramp adds its step in single precision, a few millionths from the exact line;
            // a ramp one sample off would be a thousand times further away.
            ASSERT_NEAR (output.getSample (ch, i), expected, 2e-5) << "channel " << ch << ", sample " << i;
        }
    }

    // The fade really goes somewhere: the processed and dry signals differ.
    EXPECT_GT (TestSignals::maxDifference (effect, dry), 0.01f);
}

TEST (Chain, TypeSwitchFadesTheWetPathWithoutAClick)
{
    constexpr double rate = 48000.0;
    constexpr int switchAt = 24064;    // a block boundary
    constexpr int length = 72000;
    const auto input = TestSignals::sine (2, length, rate, 220.0, 0.3f);

    auto prepared = [] (ChainHarness& harness, int type)
    {
        harness.set (ParamIds::mode, (float) type);
        harness.set (ParamIds::fuzz, 0.5f);
        harness.prepare (rate, 512);
    };

    ChainHarness switching, tubeOnly;
    prepared (switching, 0);
    prepared (tubeOnly, 2);

    const auto output = switching.render (input, 512, [&switching] (int start)
    {
        if (start == switchAt)
            switching.set (ParamIds::mode, 2.0f);
    });
    const auto tube = tubeOnly.render (input, 512);

    // No step larger than the signal's own, before or after the switch.
    const auto ownSteps = std::max (largestStep (output, 0, 4800, switchAt), largestStep (tube, 0, 4800, length));
    EXPECT_LE (largestStep (output, 0, switchAt, switchAt + 4800), 1.05f * ownSteps);

    // The wet path (here all of the output) is silent between fading out and in.
    EXPECT_GT (longestSilentRun (output, 0, switchAt, switchAt + 4800), 0);

    // 8 ms of fade out at the start of the switch: still sounding, but lower.
    EXPECT_GT (rms (output, 0, switchAt, switchAt + 192), 0.1f * rms (output, 0, switchAt - 4800, switchAt));

    // Afterwards it sounds like the Tube circuit, not the Germanium one.
    const auto after = rms (output, 0, length - 9600, length);
    EXPECT_NEAR (after, rms (tube, 0, length - 9600, length), 0.02f * after);
    EXPECT_GT (std::abs (rms (output, 0, switchAt - 9600, switchAt) - after), 0.05f * after);
}

TEST (Chain, MetersHoldTheLargestPeakOfEachChannel)
{
    ChainHarness harness;
    harness.set (ParamIds::mix, 0.0f);
    harness.prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 17, -0.8f);
    buffer.setSample (1, 300, 0.25f);
    juce::MidiBuffer midi;
    harness.processor.processBlock (buffer, midi);

    EXPECT_EQ (harness.processor.inputPeaks[0].load(), 0.8f);
    EXPECT_EQ (harness.processor.inputPeaks[1].load(), 0.25f);
    EXPECT_EQ (harness.processor.outputPeaks[0].load(), 0.8f);   // the dry path, delayed within the block
    EXPECT_EQ (harness.processor.outputPeaks[1].load(), 0.25f);

    // A quieter block leaves the held peak alone until the editor takes it.
    buffer.clear();
    buffer.setSample (0, 0, 0.1f);
    harness.processor.processBlock (buffer, midi);
    EXPECT_EQ (harness.processor.inputPeaks[0].exchange (0.0f), 0.8f);

    harness.processor.processBlock (buffer, midi);
    EXPECT_EQ (harness.processor.inputPeaks[0].load(), 0.1f);
}

// The output equaliser filters the wet path after the tone control: with "mix" at
// 1 and the auto gain off, the output with equaliser settings is the output
// without them through the reference equaliser. Switched off, it is that output
// unchanged, level included.
TEST (Chain, OutputEqualiserShapesTheWetPath)
{
    constexpr double rate = 48000.0;
    EqReference::Settings settings;
    settings.gain[0] = 6.0;
    settings.freq[0] = 200.0;
    settings.gain[1] = -9.0;
    settings.freq[1] = 1500.0;
    settings.q = 2.0;
    settings.gain[2] = 4.0;
    settings.freq[2] = 6000.0;
    settings.level = -3.0;

    const auto render = [] (bool withSettings, bool on, const EqReference::Settings& s)
    {
        ChainHarness harness;
        harness.set (ParamIds::autoGain, 0.0f);
        harness.set (ParamIds::fuzz, 0.6f);

        if (withSettings)
        {
            harness.set ("outLowGain", (float) s.gain[0]);
            harness.set ("outLowFreq", (float) s.freq[0]);
            harness.set ("outMidGain", (float) s.gain[1]);
            harness.set ("outMidFreq", (float) s.freq[1]);
            harness.set (ParamIds::outMidQ, (float) s.q);
            harness.set ("outHighGain", (float) s.gain[2]);
            harness.set ("outHighFreq", (float) s.freq[2]);
            harness.set ("outLevel", (float) s.level);
        }

        harness.set (ParamIds::outEqOn, on ? 1.0f : 0.0f);
        harness.prepare (rate, 512);
        return harness.render (TestSignals::chord (2, 24000, rate, 0.5f), 512);
    };

    const auto plain = render (false, true, settings);
    const auto equalised = render (true, true, settings);
    const auto switchedOff = render (true, false, settings);

    EXPECT_LT (TestSignals::maxDifference (switchedOff, plain), 1.0e-6f);

    const auto level = std::pow (10.0, settings.level / 20.0);
    const int settleSamples = (int) (0.1 * rate);
    auto peak = 0.0f;
    auto worst = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        EqReference::DirectFormOne sections[3];

        for (int i = 0; i < plain.getNumSamples(); ++i)
        {
            double y = plain.getSample (ch, i);
            for (int band = 0; band < 3; ++band)
                y = sections[band].process (EqReference::cookbook (band, settings, rate), y);

            // The auto gain's own start-up glide (it settles within a few ms after
            // prepare, even switched off) runs before the equaliser, so compare
            // once the filters have forgotten it.
            if (i < settleSamples)
                continue;
            worst = std::max (worst, std::abs (equalised.getSample (ch, i) - y * level));
            peak = std::max (peak, std::abs (equalised.getSample (ch, i)));
        }
    }

    // -60 dB leaves room for the single-precision sections' rounding near their
    // poles; a missing or misplaced band is off by several dB.
    EXPECT_GT (peak, 0.05f);
    EXPECT_LT (worst, 1.0e-3 * (double) peak);
}

// Every equaliser control changes the sound when its side is on, and none does
// when its side is off.
TEST (Chain, EveryEqualiserControlTakesEffect)
{
    struct Case
    {
        const char* side;
        const char* id;
        float value;
        const char* gainId; // the band gain that makes a frequency or width audible
    };

    const Case cases[] {
        { "in", "inLowGain", 9.0f, nullptr },     { "in", "inLowFreq", 400.0f, "inLowGain" },
        { "in", "inMidGain", -9.0f, nullptr },    { "in", "inMidFreq", 3000.0f, "inMidGain" },
        { "in", "inMidQ", 4.0f, "inMidGain" },    { "in", "inHighGain", 9.0f, nullptr },
        { "in", "inHighFreq", 1500.0f, "inHighGain" }, { "in", "inLevel", -9.0f, nullptr },
        { "out", "outLowGain", 9.0f, nullptr },   { "out", "outLowFreq", 400.0f, "outLowGain" },
        { "out", "outMidGain", -9.0f, nullptr },  { "out", "outMidFreq", 3000.0f, "outMidGain" },
        { "out", "outMidQ", 4.0f, "outMidGain" }, { "out", "outHighGain", 9.0f, nullptr },
        { "out", "outHighFreq", 1500.0f, "outHighGain" }, { "out", "outLevel", -9.0f, nullptr },
    };

    constexpr double rate = 44100.0;
    const auto input = TestSignals::chord (2, 11025, rate, 0.5f);

    const auto render = [&input] (const std::function<void (ChainHarness&)>& setup)
    {
        ChainHarness harness;
        harness.set (ParamIds::autoGain, 0.0f);
        setup (harness);
        harness.prepare (rate, 512);
        return harness.render (input, 512);
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.id);
        const auto base = [&test] (ChainHarness& harness)
        {
            if (test.gainId != nullptr)
                harness.set (test.gainId, 9.0f);
        };

        const auto reference = render (base);
        const auto changed = render ([&] (ChainHarness& harness) { base (harness); harness.set (test.id, test.value); });
        const auto offId = juce::String (test.side) + "EqOn";
        const auto offReference = render ([&] (ChainHarness& harness) { harness.set (offId.toRawUTF8(), 0.0f); });
        const auto offChanged = render ([&] (ChainHarness& harness)
                                        {
                                            base (harness);
                                            harness.set (test.id, test.value);
                                            harness.set (offId.toRawUTF8(), 0.0f);
                                        });

        const auto level = rms (reference, 0, 0, input.getNumSamples());
        EXPECT_GT (TestSignals::maxDifference (changed, reference), 0.05f * level);
        EXPECT_LT (TestSignals::maxDifference (offChanged, offReference), 1.0e-6f);
    }
}

namespace
{
    using OversamplingQuality::Offline;
    using OversamplingQuality::RealTime;

    // The power of everything in 20 Hz - 20 kHz that is not a harmonic of the sine,
    // relative to the harmonics', in dB. The sine is at `bin` x rate / length, so that
    // over `length` samples in a steady state every harmonic and every alias of one
    // falls exactly on a DFT bin, and nothing leaks between bins.
    double inharmonicPowerDb (const float* samples, int length, int bin, double rate)
    {
        std::vector<std::complex<double>> x ((size_t) length);

        for (int i = 0; i < length; ++i)
            x[(size_t) i] = samples[i];

        // In-place radix-2 FFT; length is a power of two.
        for (int i = 1, j = 0; i < length; ++i)
        {
            auto bit = length >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[(size_t) i], x[(size_t) j]);
        }

        for (int size = 2; size <= length; size <<= 1)
        {
            const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi / size);

            for (int start = 0; start < length; start += size)
            {
                std::complex<double> w (1.0);

                for (int k = 0; k < size / 2; ++k, w *= step)
                {
                    const auto a = x[(size_t) (start + k)];
                    const auto b = w * x[(size_t) (start + k + size / 2)];
                    x[(size_t) (start + k)] = a + b;
                    x[(size_t) (start + k + size / 2)] = a - b;
                }
            }
        }

        double harmonic = 0.0, other = 0.0;

        for (int k = 1; k < length / 2; ++k)
        {
            const auto hz = k * rate / length;

            if (hz < 20.0 || hz > 20000.0)
                continue;

            (k % bin == 0 ? harmonic : other) += std::norm (x[(size_t) k]);
        }

        return 10.0 * std::log10 (other / harmonic);
    }
}

// High runs the circuits at 16x at 48 kHz: a Germanium lead note of about 4.1 kHz at
// -12 dBFS, fully fuzzed, keeps its inharmonic haze at least 10 dB lower than at the
// Standard 4x, which does not reach -34 dB.
TEST (Chain, HighQualityCutsTheAliasingOfAHighNote)
{
    constexpr double rate = 48000.0;
    constexpr int length = 16384;
    constexpr int bin = 1403;    // 4110.4 Hz, odd, so that no alias lands on a harmonic
    const auto input = TestSignals::sine (1, 2 * length, rate, bin * rate / length, juce::Decibels::decibelsToGain (-12.0f));

    double measured[2] {};

    for (const auto quality : { RealTime::standard, RealTime::high })
    {
        ChainHarness harness;
        harness.setMono();
        harness.set (ParamIds::mode, 0.0f);
        harness.set (ParamIds::fuzz, 1.0f);
        harness.set (ParamIds::autoGain, 0.0f);
        harness.processor.setRealTimeQuality (quality);
        harness.prepare (rate, 512);
        const auto output = harness.render (input, 512);
        measured[(int) quality] = inharmonicPowerDb (output.getReadPointer (0, length), length, bin, rate);
    }

    EXPECT_GT (measured[0], -34.0);
    EXPECT_LT (measured[1], -40.0);
    EXPECT_LT (measured[1], measured[0] - 10.0);
}

// A change of the quality while playing, of the host's offline flag with the offline
// setting at Highest, or of the type to one that runs at another factor, fades the wet
// path out and back in like a type change:
// no step larger than the signal's own, a silent moment between, the new factor
// afterwards, and the output then as loud as that of an instance prepared so. The
// latency the host reads never changes.
TEST (Chain, QualityChangesFadeTheWetPathAndKeepTheLatency)
{
    constexpr double rate = 48000.0;
    constexpr int switchAt = 24064;    // a block boundary
    constexpr int length = 72000;
    const auto input = TestSignals::sine (2, length, rate, 220.0, 0.3f);

    struct Change
    {
        const char* name;
        std::function<void (FuzzBoxProcessor&)> apply;
        int factorAfter;
    };

    const Change changes[] {
        { "real time to High", [] (FuzzBoxProcessor& p) { p.setRealTimeQuality (RealTime::high); }, 16 },
        { "offline flag on with Highest", [] (FuzzBoxProcessor& p) { p.setNonRealtime (true); }, 32 },
        { "High, and the type to Tube, which runs an octave lower", [] (FuzzBoxProcessor& p)
          {
              p.setRealTimeQuality (RealTime::high);
              p.apvts.getParameter (ParamIds::mode)->setValueNotifyingHost (1.0f);
          }, 8 },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        auto prepared = [&change] (ChainHarness& harness, bool changed)
        {
            harness.set (ParamIds::mode, 1.0f);
            harness.set (ParamIds::fuzz, 0.5f);
            harness.set (ParamIds::autoGain, 0.0f);    // its adaptation to a new type takes longer
            harness.processor.setOfflineQuality (Offline::highest);

            if (changed)
                change.apply (harness.processor);

            harness.prepare (rate, 512);
        };

        ChainHarness switching, after;
        prepared (switching, false);
        prepared (after, true);
        const auto latency = switching.processor.getLatencySamples();
        ASSERT_EQ (switching.processor.getActiveOversamplingFactor(), 4);
        ASSERT_EQ (after.processor.getActiveOversamplingFactor(), change.factorAfter);
        EXPECT_EQ (after.processor.getLatencySamples(), latency);

        const auto output = switching.render (input, 512, [&] (int start)
        {
            if (start == switchAt)
                change.apply (switching.processor);
        });
        const auto settled = after.render (input, 512);

        EXPECT_EQ (switching.processor.getActiveOversamplingFactor(), change.factorAfter);
        EXPECT_EQ (switching.processor.getLatencySamples(), latency);

        const auto ownSteps = std::max (largestStep (output, 0, 4800, switchAt), largestStep (settled, 0, 4800, length));
        EXPECT_LE (largestStep (output, 0, switchAt, switchAt + 4800), 1.05f * ownSteps);

        EXPECT_GT (longestSilentRun (output, 0, switchAt, switchAt + 4800), 0);
        const auto late = rms (output, 0, length - 9600, length);
        EXPECT_NEAR (late, rms (settled, 0, length - 9600, length), 0.02f * late);
    }
}

// The auto gain's model runs at its own rate whatever the quality: on the same playing
// it settles on the same gain (within 0.1 dB) at Standard, High and Highest.
TEST (Chain, AutoGainSettlesAlikeAtEveryQuality)
{
    constexpr double rate = 48000.0;
    const auto input = TestSignals::chord (2, 96000, rate, 0.5f);
    double gains[3] {};

    for (int level = 0; level < 3; ++level)
    {
        ChainHarness harness;
        harness.set (ParamIds::mode, 0.0f);
        harness.set (ParamIds::fuzz, 0.8f);
        harness.set (ParamIds::autoGain, 1.0f);
        harness.processor.setRealTimeQuality (level == 0 ? RealTime::standard : RealTime::high);
        harness.processor.setOfflineQuality (Offline::highest);
        harness.processor.setNonRealtime (level == 2);
        harness.prepare (rate, 512);
        harness.render (input, 512);
        gains[level] = harness.processor.getAutoGain().controller.gainDb;
    }

    EXPECT_NE (gains[0], 0.0);
    EXPECT_NEAR (gains[1], gains[0], 0.1);
    EXPECT_NEAR (gains[2], gains[0], 0.1);
}

namespace
{
    // The wet path's delay through the oversampling filters at a factor, in samples, as
    // JUCE's oversampler computes it for the stages the plug-in runs.
    double filterDelay (int factor)
    {
        juce::dsp::Oversampling<float> reference (1);

        for (int n = 0; n < Oversampler::stagesForFactor (factor); ++n)
        {
            const auto design = Oversampler::stageDesign (n);
            reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                            design.widthUp, design.stopbandUp, design.widthDown, design.stopbandDown);
        }

        return reference.getLatencyInSamples();
    }

    // The phase of the component at `hz` in [from, from + length), a whole number of periods.
    double phaseAt (const juce::AudioBuffer<float>& buffer, int from, int length, double hz, double rate)
    {
        std::complex<double> sum;

        for (int i = from; i < from + length; ++i)
            sum += (double) buffer.getSample (0, i) * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * i / rate);

        return std::arg (sum);
    }
}

// The latency the host reads follows the quality settings, never the fuzz type or the
// offline flag: the whole number of samples nearest the longest filter delay among the
// factors the settings run at the rate (for the three types, real time and offline).
// Every one of those factors' wet paths is measured (the phase of a 100 Hz sine against
// that of the same type at Standard, whose delay is the 4x filters'), and lies within
// half a sample of it. The table of latencies and worst offsets is printed.
TEST (Chain, LatencyIsTheLongestWetDelayRoundedAndEveryWetPathMeetsIt)
{
    constexpr double hz = 100.0;
    const double standardDelay = filterDelay (4);

    struct Setting
    {
        const char* name;
        RealTime realTime;
        Offline offline;
    };

    const Setting settings[] {
        { "Standard", RealTime::standard, Offline::asRealTime },
        { "High", RealTime::high, Offline::asRealTime },
        { "Standard + Highest", RealTime::standard, Offline::highest },
        { "High + Highest", RealTime::high, Offline::highest },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto period = (int) (rate / hz);
        const auto length = 30 * period;
        const auto input = TestSignals::sine (1, length, rate, hz, 0.1f);

        auto run = [&] (const Setting& setting, int type, bool offline)
        {
            struct Run { int latency, factor; double phase; } result {};
            ChainHarness harness;
            harness.setMono();
            harness.set (ParamIds::mode, (float) type);
            harness.set (ParamIds::fuzz, 0.2f);
            harness.set (ParamIds::mix, 1.0f);
            harness.set (ParamIds::gate, -96.0f);
            harness.set (ParamIds::autoGain, 0.0f);
            harness.processor.setRealTimeQuality (setting.realTime);
            harness.processor.setOfflineQuality (setting.offline);
            harness.processor.setNonRealtime (offline);
            harness.prepare (rate, 512);
            result.latency = harness.processor.getLatencySamples();
            result.factor = harness.processor.getActiveOversamplingFactor();
            result.phase = phaseAt (harness.render (input, 512), length - 20 * period, 20 * period, hz, rate);
            return result;
        };

        double standardPhases[3] {};

        for (int type = 0; type < 3; ++type)
            standardPhases[type] = run (settings[0], type, false).phase;

        juce::String row;

        for (const auto& setting : settings)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << setting.name);
            auto longest = 0.0;
            auto worst = 0.0;
            std::vector<int> latencies;

            for (int type = 0; type < 3; ++type)
            {
                for (const auto offline : { false, true })
                {
                    const auto measured = run (setting, type, offline);
                    auto lag = standardPhases[type] - measured.phase;
                    lag = std::remainder (lag, juce::MathConstants<double>::twoPi);
                    const auto delay = standardDelay + lag * rate / (juce::MathConstants<double>::twoPi * hz);

                    EXPECT_LE (std::abs (delay - measured.latency), 0.5) << "type " << type << (offline ? ", offline" : "");
                    longest = std::max (longest, filterDelay (measured.factor));
                    worst = std::max (worst, std::abs (delay - measured.latency));
                    latencies.push_back (measured.latency);
                }
            }

            for (const auto latency : latencies)
                EXPECT_EQ (latency, (int) std::round (longest));

            row << " | " << setting.name << ": " << latencies.front() << " (" << juce::String (worst, 2) << ")";
        }

        std::cout << "latency at " << rate << " Hz" << row << std::endl;
    }
}

// A change of the quality that changes the latency (Standard to High, 4 to 5 samples at
// 44.1 kHz) while playing: the host reads the new latency at once; the dry path
// crossfades from the old delay to the new one while the wet path fades out and back
// in, with no step larger than the signal's own; then, at mix 0, the output is the input
// exactly the new latency late, and at mix 0.5 as loud as that of an instance prepared so.
TEST (Chain, AQualityChangeMovesTheDryPathToTheNewLatencyWithoutAClick)
{
    constexpr double rate = 44100.0;
    constexpr int switchAt = 22016;    // a block boundary
    constexpr int length = 66150;
    const auto input = TestSignals::sine (2, length, rate, 220.0, 0.3f);

    for (const auto mix : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (testing::Message() << "mix " << mix);
        auto prepared = [mix] (ChainHarness& harness, RealTime quality)
        {
            harness.set (ParamIds::mode, 1.0f);
            harness.set (ParamIds::fuzz, 0.5f);
            harness.set (ParamIds::mix, mix);
            harness.set (ParamIds::gate, -96.0f);
            harness.set (ParamIds::autoGain, 0.0f);
            harness.processor.setRealTimeQuality (quality);
            harness.prepare (rate, 512);
        };

        ChainHarness switching, after;
        prepared (switching, RealTime::standard);
        prepared (after, RealTime::high);
        ASSERT_EQ (switching.processor.getLatencySamples(), 4);
        ASSERT_EQ (after.processor.getLatencySamples(), 5);

        int latencyAfterChange = 0;
        const auto output = switching.render (input, 512, [&] (int start)
        {
            if (start == switchAt)
            {
                switching.processor.setRealTimeQuality (RealTime::high);
                latencyAfterChange = switching.processor.getLatencySamples();
            }
        });
        const auto settled = after.render (input, 512);

        EXPECT_EQ (latencyAfterChange, 5);
        const auto ownSteps = std::max (largestStep (output, 0, 4410, switchAt), largestStep (settled, 0, 4410, length));
        EXPECT_LE (largestStep (output, 0, switchAt, switchAt + 4410), 1.05f * ownSteps);

        if (mix == 0.0f)
        {
            const auto early = delayed (input, 4, 1.0f);
            const auto late = delayed (input, 5, 1.0f);

            for (int i = 0; i < length; ++i)
            {
                if (i < switchAt)
                {
                    ASSERT_EQ (output.getSample (0, i), early.getSample (0, i)) << i;
                }
                else if (i >= switchAt + 512)
                {
                    ASSERT_EQ (output.getSample (0, i), late.getSample (0, i)) << i;
                }
            }
        }
        else
        {
            const auto level = rms (output, 0, length - 8820, length);
            EXPECT_NEAR (level, rms (settled, 0, length - 8820, length), 0.02f * level);
        }
    }
}
