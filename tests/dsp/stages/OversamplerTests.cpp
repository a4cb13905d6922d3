#include "dsp/stages/Oversampler.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace
{
    using Polyphase = juce::dsp::Oversampling<float>;

    // JUCE's oversampler with the given stages, one addOversamplingStage per stage.
    std::unique_ptr<Polyphase> juceOversampler (int numChannels, const std::vector<Oversampler::StageDesign>& stages)
    {
        auto oversampler = std::make_unique<Polyphase> ((size_t) numChannels);

        for (const auto& s : stages)
            oversampler->addOversamplingStage (Polyphase::filterHalfBandPolyphaseIIR, s.widthUp, s.stopbandUp,
                                               s.widthDown, s.stopbandDown);

        return oversampler;
    }
}

// The first two stages are JUCE's own maximum-quality stages: its oversampler built
// with 1 or 2 stages and one built from stageDesign agree exactly.
TEST (Oversampler, FirstTwoStagesAreJucesMaximumQualityStages)
{
    for (int numStages = 1; numStages <= 2; ++numStages)
    {
        Polyphase juces (2, (size_t) numStages, Polyphase::filterHalfBandPolyphaseIIR, true, false);
        std::vector<Oversampler::StageDesign> designs;

        for (int n = 0; n < numStages; ++n)
            designs.push_back (Oversampler::stageDesign (n));

        auto ours = juceOversampler (2, designs);
        juces.initProcessing (64);
        ours->initProcessing (64);
        EXPECT_EQ (ours->getLatencyInSamples(), juces.getLatencyInSamples());

        std::vector<float> a (64), b (64);

        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = std::sin (0.3f * (float) i) + (i == 5 ? 1.0f : 0.0f);

        float* pa[2] { a.data(), a.data() };
        float* pb[2] { b.data(), b.data() };
        juce::dsp::AudioBlock<float> blockA (pa, 1, 64), blockB (pb, 1, 64);
        auto upA = juces.processSamplesUp (blockA);
        auto upB = ours->processSamplesUp (blockB);

        for (size_t j = 0; j < 64u << numStages; ++j)
            ASSERT_EQ (upA.getSample (0, (int) j), upB.getSample (0, (int) j)) << numStages << " stages, sample " << j;
    }
}

// The fast oversampler must give exactly the samples and latency of JUCE's oversampler
// built with the same stages, at every factor: the oversampled signal (which the fuzz
// circuits see) and the downsampled result, for stereo and mono, over blocks of
// changing length, including a silent stretch where the filter states decay to the
// snap-to-zero threshold.
TEST (Oversampler, GivesExactlyJucesSamplesAndLatencyAtEveryFactor)
{
    constexpr int maxBlock = 300;

    // Factors 2 to 32: 1 to 5 stages.
    for (int numStages = 1; numStages <= Oversampler::maxStages; ++numStages)
    for (const int numChannels : { 2, 1 })
    {
        const auto factor = 1 << numStages;
        SCOPED_TRACE (testing::Message() << factor << "x, " << numChannels << " channels");
        std::vector<Oversampler::StageDesign> designs;

        for (int n = 0; n < numStages; ++n)
            designs.push_back (Oversampler::stageDesign (n));

        auto referenceOwner = juceOversampler (numChannels, designs);
        auto& reference = *referenceOwner;
        reference.initProcessing ((size_t) maxBlock);
        Oversampler fast;
        fast.prepare (factor, numChannels, maxBlock);
        ASSERT_EQ (fast.getFactor(), (int) reference.getOversamplingFactor());
        EXPECT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

        juce::Random random (3);
        auto mismatches = 0;
        auto compared = 0;

        for (int blockIndex = 0, length = 1; blockIndex < 200; ++blockIndex, length = length * 7 % maxBlock + 1)
        {
            std::vector<std::vector<float>> referenceBlock ((size_t) numChannels), fastBlock ((size_t) numChannels);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                for (int i = 0; i < length; ++i)
                {
                    // Noise and a loud square, then silence from block 120 on.
                    const auto value = blockIndex >= 120 ? 0.0f
                                                         : 0.5f * (random.nextFloat() - 0.5f) + ((i / 37) % 2 == 0 ? 0.7f : -0.7f);
                    referenceBlock[(size_t) ch].push_back (value);
                }

                fastBlock[(size_t) ch] = referenceBlock[(size_t) ch];
            }

            float* referencePointers[2] { referenceBlock[0].data(), numChannels > 1 ? referenceBlock[1].data() : nullptr };
            float* fastPointers[2] { fastBlock[0].data(), numChannels > 1 ? fastBlock[1].data() : nullptr };

            juce::dsp::AudioBlock<float> block (referencePointers, (size_t) numChannels, (size_t) length);
            auto up = reference.processSamplesUp (block);
            fast.processUp (fastPointers, numChannels, length);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                for (int j = 0; j < factor * length; ++j)
                {
                    // Shape the oversampled signal a little, as the circuits would, on both sides.
                    auto& r = up.getChannelPointer ((size_t) ch)[j];
                    auto& f = fast.getOversampledChannel (ch)[j];
                    mismatches += r != f ? 1 : 0;
                    r = std::tanh (2.0f * r);
                    f = std::tanh (2.0f * f);
                }
            }

            reference.processSamplesDown (block);
            fast.processDown (fastPointers, numChannels, length);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < length; ++i, ++compared)
                    mismatches += referenceBlock[(size_t) ch][(size_t) i] != fastBlock[(size_t) ch][(size_t) i] ? 1 : 0;
        }

        EXPECT_GT (compared, 20000);
        EXPECT_EQ (mismatches, 0);
    }
}

namespace
{
    constexpr double rate = 48000.0;
    constexpr int period = 4800;    // base-rate samples: every frequency below is a multiple of 10 Hz

    // The amplitude and phase of frequency f (Hz) in samples [from, from + length) at sampleRate,
    // by a direct DFT of a whole number of periods.
    std::complex<double> component (const float* x, int from, int length, double f, double sampleRate)
    {
        std::complex<double> sum;

        for (int i = 0; i < length; ++i)
            sum += (double) x[from + i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * f * (from + i) / sampleRate);

        return sum * (2.0 / length);
    }

    double decibels (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1.0e-20)); }

    // A sine of frequency f through the oversampler and back, with nothing in between:
    // the last period of the output against the input's, and the oversampled signal.
    struct RoundTrip
    {
        std::vector<float> input, output, oversampled;
    };

    RoundTrip roundTrip (int factor, double f)
    {
        constexpr int length = 3 * period;
        Oversampler oversampler;
        oversampler.prepare (factor, 1, length);
        RoundTrip trip;

        for (int i = 0; i < length; ++i)
            trip.input.push_back ((float) std::sin (juce::MathConstants<double>::twoPi * f * i / rate));

        trip.output = trip.input;
        float* channels[1] { trip.output.data() };
        oversampler.processUp (channels, 1, length);
        trip.oversampled.assign (oversampler.getOversampledChannel (0), oversampler.getOversampledChannel (0) + factor * length);
        oversampler.processDown (channels, 1, length);
        return trip;
    }

    // The 4x path's latency, which the plug-in reports (rounded) at every factor.
    float standardLatency()
    {
        Oversampler standard;
        standard.prepare (4, 1, 1);
        return standard.getLatencyInSamples();
    }
}

// At every factor the audio band comes back flat (within 0.01 dB from 20 Hz to 20 kHz)
// and delayed by the latency the oversampler states. The 4x path's delay is within half
// a sample of the whole-sample latency it reports; the stages above 4x, with their wide
// transition bands, add little to it (0.4 base-rate samples for the third stage, less
// for each further one, 0.66 in all at 32x).
TEST (Oversampler, PassesTheAudioBandFlatWithTheStatedDelayAtEveryFactor)
{
    const auto standard = standardLatency();
    EXPECT_LT (std::abs (standard - std::round (standard)), 0.5f);

    for (int factor = 2; factor <= Oversampler::maxFactor; factor *= 2)
    {
        Oversampler oversampler;
        oversampler.prepare (factor, 1, 1);
        const auto latency = oversampler.getLatencyInSamples();

        if (factor > 4)
        {
            EXPECT_GT (latency, standard) << factor << "x";
            EXPECT_LT (latency, standard + 0.7f) << factor << "x";
        }

        for (const double f : { 20.0, 100.0, 1000.0, 10000.0, 20000.0 })
        {
            SCOPED_TRACE (testing::Message() << factor << "x, " << f << " Hz");
            const auto trip = roundTrip (factor, f);
            const auto in = component (trip.input.data(), 2 * period, period, f, rate);
            const auto out = component (trip.output.data(), 2 * period, period, f, rate);
            EXPECT_NEAR (decibels (std::abs (out) / std::abs (in)), 0.0, 0.01);

            // The phase lag as a delay, measured at 100 Hz and 1 kHz, where the
            // filters' delay is still that of low frequencies.
            if (f == 100.0 || f == 1000.0)
            {
                const auto lag = std::arg (in / out) / (juce::MathConstants<double>::twoPi * f / rate);
                EXPECT_NEAR (lag, latency, 0.01);
            }
        }
    }
}

// The stages above 4x add no image and no alias above -90 dB in the audio band: the
// upsampled sine has nothing at the images those stages make (around multiples of four
// times the base rate), and a sine placed there at the top rate leaves nothing at the
// audio frequency it folds onto.
TEST (Oversampler, StagesAbove4xKeepImagesAndAliasesBelowMinus90Decibels)
{
    constexpr double limit = -90.0;

    for (int factor = 8; factor <= Oversampler::maxFactor; factor *= 2)
    {
        const auto topRate = factor * rate;

        for (const double f : { 20.0, 1000.0, 7000.0, 20000.0 })
        {
            const auto trip = roundTrip (factor, f);
            const auto signal = std::abs (component (trip.oversampled.data(), 2 * period * factor, period * factor, f, topRate));
            EXPECT_NEAR (signal, 1.0, 0.01);

            for (double centre = 4 * rate; centre - f < topRate / 2; centre += 4 * rate)
            {
                for (const double image : { centre - f, centre + f })
                {
                    if (image >= topRate / 2)
                        continue;

                    SCOPED_TRACE (testing::Message() << factor << "x, " << f << " Hz, image at " << image << " Hz");
                    const auto level = std::abs (component (trip.oversampled.data(), 2 * period * factor, period * factor, image, topRate));
                    EXPECT_LT (decibels (level / signal), limit);

                    // The same frequency at the top rate, downsampled: what lands on f.
                    constexpr int length = 3 * period;
                    Oversampler oversampler;
                    oversampler.prepare (factor, 1, length);
                    std::vector<float> output ((size_t) length, 0.0f);
                    float* channels[1] { output.data() };
                    oversampler.processUp (channels, 1, length);
                    auto* top = oversampler.getOversampledChannel (0);

                    for (int j = 0; j < factor * length; ++j)
                        top[j] = (float) std::sin (juce::MathConstants<double>::twoPi * image * j / topRate);

                    oversampler.processDown (channels, 1, length);
                    const auto alias = std::abs (component (output.data(), 2 * period, period, f, rate));
                    EXPECT_LT (decibels (alias), limit);
                }
            }
        }
    }
}
