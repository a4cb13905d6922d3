#pragma once

#include "ModelVoice.h"
#include "VoiceStages.h"

#include <xsimd/xsimd.hpp>

// ModelVoice::accumulateBlock for one instruction set (Arch): voices in groups of
// as many as a batch of doubles holds, each group over the whole block. The branch
// filters run voice by voice in single precision, then the group's K-weighting
// filters and energy sums side by side in the lanes of double batches, sample by
// sample.
template <typename Arch>
struct ModelVoiceBlock
{
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int lanes = (int) Doubles::size;
    static constexpr size_t laneCount = Doubles::size;

    static void run (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                     double decimation, const StepEnds& steps) noexcept
    {
        for (int first = 0; first < numVoices; first += lanes)
            runGroup (voices + first, outputs + first, first, numVoices - first < lanes ? numVoices - first : lanes,
                      numVoices, n, decimation, steps);
    }

private:
    // The branch filters of a group, a voice per lane of four floats (the first
    // `lanes` of them used).
    using Floats = xsimd::make_sized_batch_t<float, 4>;
    static_assert (lanes <= 4, "a group's branch filters fit in four float lanes");

    // One group of voices over the whole block, sample by sample: the branch
    // filters in lanes of floats, then the group's weighting filters and sums in the
    // lanes of double batches. Lanes past the group's last voice repeat its first
    // voice's input and are never written back.
    static void runGroup (ModelVoice* const* group, const float* const* outputs, int first, int count, int numVoices,
                          int n, double decimation, const StepEnds& steps) noexcept
    {
        const float* lines[4];
        alignas (16) float lowStates[4] {}, highStates[4] {}, lowCoeffs[4] {}, highCoeffs[4] {};

        for (int v = 0; v < 4; ++v)
        {
            const auto* source = group[v < count ? v : 0];
            lines[v] = outputs[v < count ? v : 0];
            lowStates[v] = v < count ? source->lowState : 0.0f;
            highStates[v] = v < count ? source->highState : 0.0f;
            lowCoeffs[v] = source->lowCoeff;
            highCoeffs[v] = source->highCoeff;
        }

        auto lowState = Floats::load_aligned (lowStates);
        auto highState = Floats::load_aligned (highStates);
        const auto lowCoeff = Floats::load_aligned (lowCoeffs);
        const auto highCoeff = Floats::load_aligned (highCoeffs);
        auto lowWeighting = gatherWeighting (group, count, &ModelVoice::lowWeighting);
        auto highWeighting = gatherWeighting (group, count, &ModelVoice::highWeighting);
        auto sumLow = gatherSum (group, count, &BandEnergies::low);
        auto sumHigh = gatherSum (group, count, &BandEnergies::high);
        auto sumCross = gatherSum (group, count, &BandEnergies::cross);
        const Doubles f (decimation);
        int step = 0;

        // Hands out the sums of every step that ends after the first `done` samples.
        const auto endSteps = [&] (int done)
        {
            for (; step < steps.count && steps.ends[step] == done; ++step)
            {
                auto* into = steps.sums + step * numVoices + first;
                storeSums (into, count, &BandEnergies::low, sumLow);
                storeSums (into, count, &BandEnergies::high, sumHigh);
                storeSums (into, count, &BandEnergies::cross, sumCross);
                sumLow = sumHigh = sumCross = Doubles (0.0);
            }
        };

        for (int i = 0; i < n; ++i)
        {
            endSteps (i);
            alignas (16) float low[4], high[4];
            const Floats y { lines[0][i], lines[1][i], lines[2][i], lines[3][i] };
            voice::lowBranch (y, lowState, lowCoeff).store_aligned (low);
            voice::highBranch (y, highState, highCoeff).store_aligned (high);

            const auto kl = lowWeighting.process (Doubles::load_aligned (low));
            const auto kh = highWeighting.process (Doubles::load_aligned (high));
            voice::addEnergies (sumLow, sumHigh, sumCross, kl, kh, f);
        }

        endSteps (n);

        lowState.store_aligned (lowStates);
        highState.store_aligned (highStates);

        for (int v = 0; v < count; ++v)
        {
            group[v]->lowState = lowStates[v];
            group[v]->highState = highStates[v];
        }

        scatterWeighting (group, count, &ModelVoice::lowWeighting, lowWeighting);
        scatterWeighting (group, count, &ModelVoice::highWeighting, highWeighting);
        storeSums (group, count, &BandEnergies::low, sumLow);
        storeSums (group, count, &BandEnergies::high, sumHigh);
        storeSums (group, count, &BandEnergies::cross, sumCross);
    }

    using Weighting = KWeightingFilter<Doubles>;
    using ScalarWeighting = KWeightingFilter<double>;

    // Lanes past the group's last voice get an idle filter and are never written back.
    static Weighting gatherWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter) noexcept
    {
        alignas (64) double table[(size_t) ScalarWeighting::numMembers][laneCount];
        const ScalarWeighting idle;

        ScalarWeighting::forEachMember ([&] (int k, double ScalarWeighting::* member)
        {
            for (int v = 0; v < lanes; ++v)
                table[k][v] = v < count ? static_cast<const ScalarWeighting&> (group[v]->*filter).*member : idle.*member;
        });

        Weighting result;
        Weighting::forEachMember ([&] (int k, Doubles Weighting::* member) { result.*member = Doubles::load_aligned (table[k]); });
        return result;
    }

    static void scatterWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter,
                                  const Weighting& lanesFilter) noexcept
    {
        alignas (64) double table[(size_t) Weighting::numMembers][laneCount];
        Weighting::forEachMember ([&] (int k, Doubles Weighting::* member) { (lanesFilter.*member).store_aligned (table[k]); });

        ScalarWeighting::forEachMember ([&] (int k, double ScalarWeighting::* member)
        {
            for (int v = 0; v < count; ++v)
                static_cast<ScalarWeighting&> (group[v]->*filter).*member = table[k][v];
        });
    }

    static Doubles gatherSum (ModelVoice* const* group, int count, double BandEnergies::* field) noexcept
    {
        alignas (64) double values[laneCount] {};

        for (int v = 0; v < count; ++v)
            values[v] = group[v]->sums.*field;

        return Doubles::load_aligned (values);
    }

    static void storeSums (BandEnergies* into, int count, double BandEnergies::* field, Doubles sum) noexcept
    {
        alignas (64) double values[laneCount];
        sum.store_aligned (values);

        for (int v = 0; v < count; ++v)
            into[v].*field = values[v];
    }

    static void storeSums (ModelVoice* const* group, int count, double BandEnergies::* field, Doubles sum) noexcept
    {
        alignas (64) double values[laneCount];
        sum.store_aligned (values);

        for (int v = 0; v < count; ++v)
            group[v]->sums.*field = values[v];
    }
};
