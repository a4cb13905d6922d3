#include "Oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace
{
    // All-pass states this close to zero become zero after each call, exactly as in
    // JUCE's own stages (through the same function, which is a no-op on some CPUs).
    using lanes::Stereo;

    void snapToZero (std::vector<Stereo>& states) noexcept
    {
        for (auto& state : states)
        {
            alignas (64) float values[Stereo::size];
            state.store_aligned (values);

            for (auto& value : values)
                juce::dsp::util::snapToZero (value);

            state = Stereo::load_aligned (values);
        }
    }

    // The lanes of the direct path (the first two) and of the delayed path.
    inline Stereo directLanes (Stereo direct, Stereo delayed) noexcept
    {
        return xsimd::select (xsimd::batch_bool_constant<xsimd::batch<float, xsimd::default_arch>, true, true, false, false>(),
                              direct, delayed);
    }

    // Sample i of both channels in the direct path's lanes and in the delayed path's.
    inline Stereo bothChannelsTwice (const float* const* channels, int numChannels, int i) noexcept
    {
        const auto left = channels[0][i];
        const auto right = numChannels > 1 ? channels[1][i] : 0.0f;
        return Stereo { left, right, left, right };
    }

    // Samples i and i + 1 of both channels, sample i in the direct path's lanes.
    inline Stereo bothChannelsOfTwo (const float* const* channels, int numChannels, int i) noexcept
    {
        const auto right = numChannels > 1 ? channels[1] : nullptr;
        return Stereo { channels[0][i], right != nullptr ? right[i] : 0.0f,
                        channels[0][i + 1], right != nullptr ? right[i + 1] : 0.0f };
    }

    // The polyphase structure as one transfer function, the two all-pass paths summed
    // over a common denominator, with JUCE's own polynomial arithmetic.
    juce::dsp::IIR::Coefficients<float> transferFunction (
        const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
    {
        using Polynomial = juce::dsp::Polynomial<float>;
        constexpr auto one = 1.0f;

        const auto pathProduct = [] (const auto& path, Polynomial& numerator, Polynomial& denominator)
        {
            for (const auto* section : path)
            {
                const auto* c = section->getRawCoefficients();

                if (section->getFilterOrder() == 1)
                {
                    numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                    denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
                }
                else
                {
                    numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                    denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
                }
            }
        };

        Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
        pathProduct (structure.directPath, numerator1, denominator1);
        pathProduct (structure.delayedPath, numerator2, denominator2);

        auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
        auto denominator = denominator1.getProductWith (denominator2);

        juce::dsp::IIR::Coefficients<float> coefficients;
        coefficients.coefficients.clear();
        const auto inversion = one / denominator[0];

        for (int i = 0; i <= numerator.getOrder(); ++i)
            coefficients.coefficients.add (numerator[i] * inversion);

        for (int i = 1; i <= denominator.getOrder(); ++i)
            coefficients.coefficients.add (denominator[i] * inversion);

        return coefficients;
    }

    // A filter's group delay near 0 Hz in samples, from its phase at 1e-4 of the rate.
    float lowFrequencyDelay (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
    {
        constexpr double frequency = 0.0001;
        return static_cast<float> (-transferFunction (structure).getPhaseForFrequency (frequency, 1.0)
                                   / (frequency * juce::MathConstants<double>::twoPi));
    }
}

void Oversampler::designStage (Stage& stage, const StageDesign& design)
{
    // Returns the filter's delay in samples of the stage's upsampled rate. The delayed
    // path's first section is its one-sample delay, which the polyphase structure
    // itself provides.
    const auto take = [] (float width, float stopband, PathPair& pair)
    {
        auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopband);
        const auto numDirect = structure.directPath.size();
        const auto numDelayed = structure.delayedPath.size() - 1;
        jassert (numDirect == numDelayed || numDirect == numDelayed + 1);
        pair.coefficients.clear();

        for (int i = 0; i < numDirect; ++i)
        {
            const auto direct = structure.directPath.getObjectPointer (i)->coefficients[0];
            const auto delayed = i < numDelayed ? structure.delayedPath.getObjectPointer (i + 1)->coefficients[0] : 0.0f;
            pair.coefficients.push_back (Stereo { direct, direct, delayed, delayed });
        }

        pair.lastIsDirectOnly = numDirect > numDelayed;
        pair.states.assign (pair.coefficients.size(), Stereo (0.0f));
        return lowFrequencyDelay (structure);
    };

    stage.latency = take (design.widthUp, design.stopbandUp, stage.up);
    stage.latency += take (design.widthDown, design.stopbandDown, stage.down);
    stage.downDelay = Stereo (0.0f);
}

int Oversampler::stagesForFactor (int factor) noexcept
{
    auto numStages = 1;

    while (numStages < maxStages && (1 << numStages) < factor)
        ++numStages;

    return numStages;
}

Oversampler::StageDesign Oversampler::stageDesign (int stage) noexcept
{
    // The first two stages at JUCE's maximum quality: transition widths 0.05 / 0.06 for
    // the first and 0.1 / 0.12 for the second, stop bands -90 / -75 dB and -80 / -65 dB
    // (up / down).
    if (stage == 0)
        return { 0.05f, -90.0f, 0.06f, -75.0f };

    if (stage == 1)
        return { 0.10f, -80.0f, 0.12f, -65.0f };

    // Above them only the base rate's band [0, fs / 2] has to come through: it is
    // 1 / 2^(stage + 2) of the stage's upsampled rate. Its image, which the upsampling
    // filter stops, and the band that would fold onto it when downsampling, both lie at
    // or above 1/2 - 1 / 2^(stage + 2); the half-band filter's transition band spans
    // the whole gap between the two.
    constexpr float stopband = -90.0f;
    const auto width = 0.5f - 2.0f / (float) (1 << (stage + 2));
    return { width, stopband, width, stopband };
}

void Oversampler::prepare (int factor, int numChannels, int maxBlock)
{
    channels = std::clamp (numChannels, 1, 2);
    stages.resize ((size_t) stagesForFactor (factor));
    latency = 0.0f;
    auto rate = 1;

    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        designStage (stage, stageDesign ((int) n));

        rate *= 2;
        latency += stage.latency / (float) rate;

        for (auto& output : stage.output)
            output.assign ((size_t) std::max (1, maxBlock) * (size_t) rate, 0.0f);
    }
}

void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.up.states.begin(), stage.up.states.end(), Stereo (0.0f));
        std::fill (stage.down.states.begin(), stage.down.states.end(), Stereo (0.0f));
        stage.downDelay = Stereo (0.0f);
    }
}

// Both paths' cascades of first-order all-passes, numAllPasses of them (0: as many
// as the filter has), over one value at a time. Coefficients and states are held in
// locals while a block runs, so that a fixed-size cascade stays in registers.
template <int numAllPasses>
struct Oversampler::Cascade
{
    static constexpr int capacity = numAllPasses > 0 ? numAllPasses : 1;
    Stereo fixedCoefficients[(size_t) capacity], fixedStates[(size_t) capacity];
    PathPair& filter;
    const int size;

    explicit Cascade (PathPair& f) noexcept : filter (f), size (numAllPasses > 0 ? numAllPasses : (int) f.coefficients.size())
    {
        if constexpr (numAllPasses > 0)
        {
            for (int n = 0; n < numAllPasses; ++n)
            {
                fixedCoefficients[n] = filter.coefficients[(size_t) n];
                fixedStates[n] = filter.states[(size_t) n];
            }
        }
    }

    ~Cascade()
    {
        if constexpr (numAllPasses > 0)
            for (int n = 0; n < numAllPasses; ++n)
                filter.states[(size_t) n] = fixedStates[n];

        snapToZero (filter.states);
    }

    // Where the direct path has one all-pass more, the delayed lanes leave its last
    // one with the value they took into it.
    Stereo process (Stereo input) noexcept
    {
        const auto* coefficients = numAllPasses > 0 ? fixedCoefficients : filter.coefficients.data();
        auto* states = numAllPasses > 0 ? fixedStates : filter.states.data();
        const auto last = size - 1;

        for (int n = 0; n < last; ++n)
        {
            const auto alpha = coefficients[n];
            const auto output = alpha * input + states[n];
            states[n] = input - alpha * output;
            input = output;
        }

        const auto alpha = coefficients[last];
        const auto output = alpha * input + states[last];
        states[last] = input - alpha * output;
        return filter.lastIsDirectOnly ? directLanes (output, input) : output;
    }
};

// Runs fn with the filter's cascade, of a fixed size where there is one for it.
template <typename Fn>
void Oversampler::withCascade (PathPair& filter, Fn&& fn) noexcept
{
    switch (filter.coefficients.size())
    {
        case 1: { Cascade<1> c (filter); fn (c); break; }
        case 2: { Cascade<2> c (filter); fn (c); break; }
        case 3: { Cascade<3> c (filter); fn (c); break; }
        case 4: { Cascade<4> c (filter); fn (c); break; }
        case 5: { Cascade<5> c (filter); fn (c); break; }
        case 6: { Cascade<6> c (filter); fn (c); break; }
        case 7: { Cascade<7> c (filter); fn (c); break; }
        case 8: { Cascade<8> c (filter); fn (c); break; }
        default: { Cascade<0> c (filter); fn (c); break; }
    }
}

void Oversampler::upsample (Stage& stage, const float* const* input, float* const* output, int numChannels,
                            int numSamples) noexcept
{
    withCascade (stage.up, [&] (auto& cascade)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = cascade.process (bothChannelsTwice (input, numChannels, i));

            output[0][2 * i] = y.get (0);
            output[0][2 * i + 1] = y.get (2);

            if (numChannels > 1)
            {
                output[1][2 * i] = y.get (1);
                output[1][2 * i + 1] = y.get (3);
            }
        }
    });
}

void Oversampler::downsample (Stage& stage, const float* const* input, float* const* output, int numChannels,
                              int numSamples) noexcept
{
    withCascade (stage.down, [&] (auto& cascade)
    {
        auto delay = stage.downDelay;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = cascade.process (bothChannelsOfTwo (input, numChannels, 2 * i));

            // The delayed path's output of the sample before, moved to the direct lanes.
            const auto delayed = xsimd::swizzle (delay, xsimd::batch_constant<xsimd::batch<uint32_t, xsimd::default_arch>, 2, 3, 0, 1>());
            const auto out = (delayed + y) * 0.5f;
            output[0][i] = out.get (0);

            if (numChannels > 1)
                output[1][i] = out.get (1);

            delay = y;
        }

        stage.downDelay = delay;
    });
}

void Oversampler::processUp (const float* const* input, int numChannels, int numSamples) noexcept
{
    numChannels = std::min (numChannels, channels);
    float* previous[2] {};

    for (size_t n = 0; n < stages.size(); ++n)
    {
        float* output[2] { stages[n].output[0].data(), stages[n].output[1].data() };
        upsample (stages[n], n == 0 ? input : previous, output, numChannels, numSamples);
        previous[0] = output[0];
        previous[1] = output[1];
        numSamples *= 2;
    }
}

float* Oversampler::getOversampledChannel (int channel) noexcept
{
    return stages.back().output[channel].data();
}

void Oversampler::processDown (float* const* output, int numChannels, int numSamples) noexcept
{
    numChannels = std::min (numChannels, channels);
    numSamples *= getFactor() / 2;    // at the rate between the last stage and the one below it

    for (auto n = stages.size() - 1; n > 0; --n)
    {
        const float* input[2] { stages[n].output[0].data(), stages[n].output[1].data() };
        float* lower[2] { stages[n - 1].output[0].data(), stages[n - 1].output[1].data() };
        downsample (stages[n], input, lower, numChannels, numSamples);
        numSamples /= 2;
    }

    const float* input[2] { stages[0].output[0].data(), stages[0].output[1].data() };
    downsample (stages[0], input, output, numChannels, numSamples);
}
