/*
 * Raises a signal to four times its rate and brings it back, through two stages that each double
 * or halve the rate. processUp runs stage 0 then stage 1, leaving its result in fourTimes for the
 * caller to change in place; processDown runs them in reverse order. Each stage splits its
 * all-passes into a direct and a delayed path, one for the even and one for the odd samples at the
 * higher rate. Filter states persist between calls, so consecutive blocks join up, and prepare
 * must come before any processing.
 */
#include "Oversampler4x.h"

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

    // Two channels' samples i into lanes 0 and 1.
    inline Stereo gather (const float* const* channels, int numChannels, int i) noexcept
    {
        // A mono signal puts silence in lane 1, so both cases share the same arithmetic. Channel 0
        // is read regardless, so at least one channel is required.
        return lanes::stereo (channels[0][i], numChannels > 1 ? channels[1][i] : 0.0f);
    }

    inline void scatter (Stereo value, float* const* channels, int numChannels, int i) noexcept
    {
        float right;
        lanes::unstereo (value, channels[0][i], right);

        if (numChannels > 1)
            channels[1][i] = right;
    }

    // A cascade of first-order all-passes over one value, states updated.
    inline Stereo allPasses (const Stereo* coefficients, Stereo* states, int count, Stereo input) noexcept
    {
        // One state per section is enough. With alpha 0.5, a zero state and input 1, the output is
        // 0.5 and the state 1 - 0.5 * 0.5 = 0.75, which is the next output if the next input is 0.
        // A count of 0 returns the input unchanged.
        for (int n = 0; n < count; ++n)
        {
            const auto alpha = coefficients[n];
            const auto output = alpha * input + states[n];
            states[n] = input - alpha * output;
            input = output;
        }

        return input;
    }
}

void Oversampler4x::designStage (Stage& stage, float widthUp, float stopbandUp, float widthDown, float stopbandDown)
{
    const auto take = [] (float width, float stopband, std::vector<Stereo>& coefficients)
    {
        auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopband);
        coefficients.clear();

        for (int i = 0; i < structure.directPath.size(); ++i)
            coefficients.push_back (Stereo (structure.directPath.getObjectPointer (i)->coefficients[0]));

        // Starts at 1 because JUCE's delayed path opens with a pure one-sample delay. Here that
        // delay comes from writing to the odd samples when upsampling and from downDelay when
        // downsampling.
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            coefficients.push_back (Stereo (structure.delayedPath.getObjectPointer (i)->coefficients[0]));
    };

    take (widthUp, stopbandUp, stage.upCoefficients);
    take (widthDown, stopbandDown, stage.downCoefficients);
    stage.upStates.assign (stage.upCoefficients.size(), Stereo (0.0f));
    stage.downStates.assign (stage.downCoefficients.size(), Stereo (0.0f));
    stage.downDelay = Stereo (0.0f);
}

void Oversampler4x::prepare (int numChannels, int maxBlock)
{
    channels = std::clamp (numChannels, 1, 2);

    // Maximum quality: transition widths 0.05 / 0.06 and 0.1 / 0.12, stop bands
    // -90 / -75 dB and -80 / -65 dB, for stage 1 and stage 2 (up / down).
    designStage (stages[0], 0.10f * 0.5f, -90.0f, 0.12f * 0.5f, -75.0f);
    // Stage 2 can use wider transitions and milder stop bands, because at its doubled rate the
    // images to remove lie further from the signal.
    designStage (stages[1], 0.10f, -90.0f + 10.0f, 0.12f, -75.0f + 10.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Both channels get buffers even in mono, so the pointers taken in processUp and
        // processDown are valid. A maxBlock of 512 gives 1024 and 2048 samples, the most that a
        // call may fill.
        twice[ch].assign ((size_t) std::max (1, maxBlock) * 2, 0.0f);
        fourTimes[ch].assign ((size_t) std::max (1, maxBlock) * 4, 0.0f);
    }
}

void Oversampler4x::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.upStates.begin(), stage.upStates.end(), Stereo (0.0f));
        std::fill (stage.downStates.begin(), stage.downStates.end(), Stereo (0.0f));
        stage.downDelay = Stereo (0.0f);
    }
}

void Oversampler4x::upsample (Stage& stage, const float* const* input, float* const* output, int numChannels,
                              int numSamples) noexcept
{
    const auto numStages = (int) stage.upCoefficients.size();
    // The direct path takes the extra section when the number is odd: 5 sections split into 3
    // direct and 2 delayed. This has to agree with the order and sizes that designStage stored.
    const auto directStages = numStages - numStages / 2;
    const auto* coefficients = stage.upCoefficients.data();
    auto* states = stage.upStates.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = gather (input, numChannels, i);
        // Both paths filter the same input sample, and each supplies one of the two outputs. An
        // all-pass passes a constant at gain 1, so no scaling is needed here.
        scatter (allPasses (coefficients, states, directStages, x), output, numChannels, 2 * i);
        scatter (allPasses (coefficients + directStages, states + directStages, numStages - directStages, x),
                 output, numChannels, 2 * i + 1);
    }

    snapToZero (stage.upStates);
}

void Oversampler4x::downsample (Stage& stage, const float* const* input, float* const* output, int numChannels,
                                int numSamples) noexcept
{
    const auto numStages = (int) stage.downCoefficients.size();
    const auto directStages = numStages - numStages / 2;
    const auto* coefficients = stage.downCoefficients.data();
    auto* states = stage.downStates.data();
    auto delay = stage.downDelay;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto direct = allPasses (coefficients, states, directStages, gather (input, numChannels, 2 * i));
        const auto delayed = allPasses (coefficients + directStages, states + directStages, numStages - directStages,
                                        gather (input, numChannels, 2 * i + 1));
        // The odd sample's path is used one step late, paired with the next even sample. Halving
        // keeps the level: a constant 1 settles to (1 + 1) * 0.5 = 1.
        scatter ((delay + direct) * 0.5f, output, numChannels, i);
        delay = delayed;
    }

    stage.downDelay = delay;
    snapToZero (stage.downStates);
}

void Oversampler4x::processUp (const float* const* input, int numChannels, int numSamples) noexcept
{
    numChannels = std::min (numChannels, channels);
    float* twicePointers[2] { twice[0].data(), twice[1].data() };
    float* fourPointers[2] { fourTimes[0].data(), fourTimes[1].data() };
    upsample (stages[0], input, twicePointers, numChannels, numSamples);
    upsample (stages[1], twicePointers, fourPointers, numChannels, 2 * numSamples);
}

float* Oversampler4x::getOversampledChannel (int channel) noexcept
{
    return fourTimes[channel].data();
}

void Oversampler4x::processDown (float* const* output, int numChannels, int numSamples) noexcept
{
    numChannels = std::min (numChannels, channels);
    float* twicePointers[2] { twice[0].data(), twice[1].data() };
    const float* fourPointers[2] { fourTimes[0].data(), fourTimes[1].data() };
    // Stage 1 writes into twice, so the upsampled signal processUp left there is overwritten.
    downsample (stages[1], fourPointers, twicePointers, numChannels, 2 * numSamples);
    downsample (stages[0], twicePointers, output, numChannels, numSamples);
}
