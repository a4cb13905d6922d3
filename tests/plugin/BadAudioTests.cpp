// Abuse of the audio path, as careless hosts and broken sources deliver it: NaN, infinities,
// denormals and huge values in the input, extreme settings, sample rates from 22.05 kHz to
// 384 kHz, host blocks of 1 to 8192 samples that change on every call, and repeated
// preparation with new rates and block sizes on the same instance; parameter values that
// are not numbers.

#include "support/ChainHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
// The largest magnitude the chain can produce from input it lets through (|x| <= 64):
// the auto gain keeps the wet peak within 4 times the dry peak (4 x 64), the output
// equaliser adds at most 4 x 15 dB (x 1000), the volume at most 12 dB (x 3.99), the mix
// correction at most x 2; the dry part adds at most 64. Only an unstable filter or a
// runaway gain can go past it.
constexpr float outputBound = 4.0f * 64.0f * 1000.0f * 3.99f * 2.0f + 64.0f;

struct Setting
{
    const char* id;
    float value;
};

struct Extreme
{
    const char* name;
    std::vector<Setting> settings;
};

const std::vector<Extreme> extremes = {
    { "everything up",
      { { "fuzz", 1.0f }, { "tone", 1.0f }, { "volume", 12.0f }, { "mix", 1.0f }, { "autogain", 1.0f }, { "mode", 1.0f },
        { "inLowGain", 15.0f }, { "inMidGain", 15.0f }, { "inHighGain", 15.0f }, { "inLevel", 15.0f }, { "inMidQ", 4.0f },
        { "outLowGain", 15.0f }, { "outMidGain", 15.0f }, { "outHighGain", 15.0f }, { "outLevel", 15.0f }, { "outMidQ", 4.0f },
        { "inLowFreq", 500.0f }, { "inMidFreq", 5000.0f }, { "inHighFreq", 16000.0f },
        { "outLowFreq", 500.0f }, { "outMidFreq", 5000.0f }, { "outHighFreq", 16000.0f } } },
    { "everything down",
      { { "fuzz", 0.0f }, { "tone", 0.0f }, { "volume", -36.0f }, { "mix", 0.0f }, { "autogain", 0.0f }, { "mode", 2.0f },
        { "inLowGain", -15.0f }, { "inMidGain", -15.0f }, { "inHighGain", -15.0f }, { "inLevel", -15.0f }, { "inMidQ", 0.4f },
        { "outLowGain", -15.0f }, { "outMidGain", -15.0f }, { "outHighGain", -15.0f }, { "outLevel", -15.0f }, { "outMidQ", 0.4f },
        { "inLowFreq", 30.0f }, { "inMidFreq", 200.0f }, { "inHighFreq", 1000.0f },
        { "outLowFreq", 30.0f }, { "outMidFreq", 200.0f }, { "outHighFreq", 1000.0f } } },
    { "half mix, shut gate with floor",
      { { "fuzz", 1.0f }, { "tone", 0.5f }, { "mix", 0.5f }, { "autogain", 1.0f }, { "gate", 0.0f }, { "gateFloor", -20.0f },
        { "gateRelease", 10.0f }, { "outHighGain", 15.0f }, { "outHighFreq", 16000.0f } } },
    { "gate on the edge, bypass on",
      { { "fuzz", 0.7f }, { "gate", -40.0f }, { "gateRelease", 1000.0f }, { "bypass", 1.0f }, { "inEqOn", 0.0f }, { "outEqOn", 0.0f } } },
};

// Noise with the values a broken source delivers mixed in.
void fillHostile (juce::AudioBuffer<float>& buffer, int numSamples, juce::Random& random)
{
    static constexpr float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        1.0e30f, -1.0e30f, 64.0f, -64.0f, 64.0001f, std::numeric_limits<float>::max(),
        1.0e-40f, -1.0e-42f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 0.0f,
    };
    constexpr int numSpecials = (int) (sizeof (specials) / sizeof (specials[0]));

    // Stretches of loud noise, near-silence and denormals, with special values sprinkled in.
    const int texture = random.nextInt (3);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            float x = texture == 0 ? 2.0f * (random.nextFloat() - 0.5f)
                    : texture == 1 ? 1.0e-38f * (random.nextFloat() - 0.5f)
                                   : 60.0f * (random.nextFloat() - 0.5f);
            if (random.nextInt (50) == 0)
                x = specials[random.nextInt (numSpecials)];
            buffer.setSample (ch, i, x);
        }
}

struct Extremes
{
    float largest = 0.0f;
    bool allFinite = true;

    void take (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const float y = buffer.getSample (ch, i);
                allFinite = allFinite && std::isfinite (y);
                largest = std::max (largest, std::abs (y));
            }
    }
};

class BadAudio : public ::testing::TestWithParam<Extreme>
{
};

TEST_P (BadAudio, OutputStaysFiniteAndBoundedAndRecovers)
{
    static constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    static constexpr int declaredBlocks[] = { 1, 32, 441, 512, 8192 };

    ChainHarness h;
    for (const auto& s : GetParam().settings)
        h.set (s.id, s.value);

    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;

    int round = 0;
    for (const double rate : rates)
    {
        // The same instance is prepared again for every rate, with a new block size.
        const int declared = declaredBlocks[round++ % 5];
        h.prepare (rate, declared);
        SCOPED_TRACE (testing::Message() << "rate " << rate << ", prepared for " << declared);

        // Half a second of hostile input in host blocks of 1 ... 8192 samples.
        Extremes abused;
        for (int done = 0; done < (int) (0.5 * rate);)
        {
            const int n = random.nextInt (4) == 0 ? 1 + random.nextInt (16) : 1 + random.nextInt (8192);
            fillHostile (buffer, n, random);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            h.processor.processBlock (block, midi);
            abused.take (block, n);
            done += n;
        }
        EXPECT_TRUE (abused.allFinite);
        EXPECT_LE (abused.largest, outputBound);

        // Then a second of silence: nothing may be left ringing, growing or stuck in the
        // state; after half a second the output is below -60 dBFS.
        Extremes settled;
        for (int done = 0; done < (int) rate;)
        {
            const int n = 1 + random.nextInt (8192);
            buffer.clear();
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            h.processor.processBlock (block, midi);
            if (done > (int) (0.5 * rate))
                settled.take (block, n);
            done += n;
        }
        EXPECT_TRUE (settled.allFinite);
        EXPECT_LT (settled.largest, 1.0e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, BadAudio, ::testing::ValuesIn (extremes),
                          [] (const auto& testInfo)
                          {
                              auto name = juce::String (testInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (BadAudio, AutomationOnEveryBlockAtEveryRate)
{
    // Every parameter jumps to a random value (or an end of its range) before each host block.
    ChainHarness h;
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    const auto& parameters = h.processor.getParameters();

    for (const double rate : { 384000.0, 22050.0, 96000.0, 44100.0 })
    {
        h.prepare (rate, 1 + random.nextInt (2048));
        Extremes seen;
        for (int done = 0; done < (int) (0.5 * rate);)
        {
            for (auto* parameter : parameters)
            {
                const int pick = random.nextInt (4);
                parameter->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
            }
            const int n = 1 + random.nextInt (8192);
            fillHostile (buffer, n, random);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            h.processor.processBlock (block, midi);
            seen.take (block, n);
            done += n;
        }
        EXPECT_TRUE (seen.allFinite) << rate;
        EXPECT_LE (seen.largest, outputBound) << rate;
    }
}

// A value that is not a number, as a host may hand it to a parameter, and what it must
// amount to: NaN nothing at all, an infinity the end of the range it points to (JUCE
// limits it there).
struct NonFinite
{
    const char* name;
    float value;
    std::optional<float> meaning;
};

// Every stage has work to do: tone bursts open and close the gate onto its floor, both
// equalisers are on and shaped, the fuzz is Silicon and the mix blends in some dry.
void engageEverything (ChainHarness& h)
{
    const Setting settings[] = {
        { "fuzz", 0.6f }, { "tone", 0.4f }, { "gate", -40.0f }, { "gateRelease", 60.0f }, { "gateFloor", -30.0f },
        { "volume", -3.0f }, { "mix", 0.8f }, { "mode", 1.0f }, { "inLowGain", 4.0f }, { "inMidGain", -6.0f },
        { "inMidQ", 2.0f }, { "inHighGain", 3.0f }, { "inLevel", -2.0f }, { "outLowGain", -3.0f }, { "outMidGain", 5.0f },
        { "outMidQ", 0.6f }, { "outHighGain", -4.0f }, { "outLevel", 1.0f },
    };

    for (const auto& s : settings)
        h.set (s.id, s.value);
}

// 40 ms of a 220 Hz tone at -10 dBFS, then 40 ms at -80 dBFS, over and over.
juce::AudioBuffer<float> toneBursts (int numSamples, double rate)
{
    auto buffer = TestSignals::sine (2, numSamples, rate, 220.0, 0.3f);
    const auto burst = (int) (0.04 * rate);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if ((i / burst) % 2 == 1)
                buffer.setSample (ch, i, buffer.getSample (ch, i) * 0.0003f);

    return buffer;
}

// Each parameter in turn gets NaN, +inf or -inf through the host interface, stands on it
// (across a new prepareToPlay as well), then gets a good value. A second instance gets
// what the value must amount to instead. Both must give the same audio, sample for sample,
// all along: nothing non-finite reaches the audio, and nothing of it remains.
TEST (BadParameterValues, NeverReachTheAudioAndLeaveNothingBehind)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 240;
    constexpr float goodValue = 0.37f; // normalised
    const NonFinite nonFinites[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), std::nullopt },
        { "+inf", std::numeric_limits<float>::infinity(), 1.0f },
        { "-inf", -std::numeric_limits<float>::infinity(), 0.0f },
    };
    const auto before = toneBursts (2400, rate);
    const auto standing = toneBursts (2400, rate);
    const auto after = toneBursts (4800, rate);

    const auto numParameters = ChainHarness().processor.getParameters().size();
    ASSERT_EQ (numParameters, 28);

    for (int index = 0; index < numParameters; ++index)
    {
        for (const auto& bad : nonFinites)
        {
            ChainHarness poked, reference;
            auto& pokedParameter = *poked.processor.getParameters()[index];
            auto& referenceParameter = *reference.processor.getParameters()[index];
            SCOPED_TRACE (testing::Message() << pokedParameter.getName (100) << " given " << bad.name);

            for (auto* h : { &poked, &reference })
            {
                engageEverything (*h);
                h->prepare (rate, blockSize);
            }

            const auto same = [&] (const juce::AudioBuffer<float>& input, const char* stretch)
            {
                EXPECT_EQ (TestSignals::maxDifference (poked.render (input, blockSize), reference.render (input, blockSize)), 0.0f)
                    << stretch;
            };

            same (before, "before");

            // JUCE's choice parameter itself takes NaN as its first item: a choice like any other.
            auto meaning = bad.meaning;
            if (std::isnan (bad.value) && dynamic_cast<juce::AudioParameterChoice*> (&pokedParameter) != nullptr)
                meaning = 0.0f;

            pokedParameter.setValueNotifyingHost (bad.value);
            if (meaning)
                referenceParameter.setValueNotifyingHost (*meaning);

            same (standing, "while the value stands");
            poked.prepare (rate, blockSize);
            reference.prepare (rate, blockSize);
            same (standing, "while the value stands, prepared again");

            pokedParameter.setValueNotifyingHost (goodValue);
            referenceParameter.setValueNotifyingHost (goodValue);
            same (after, "after a good value");
        }
    }
}
}
