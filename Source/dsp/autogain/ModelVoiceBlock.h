#pragma once

#include "KWeightingBlock.h"
#include "ModelVoice.h"
#include "VoiceStages.h"
#include "dsp/simd/Lanes.h"

#include <xsimd/xsimd.hpp>

#include <new>
#include <type_traits>
#include <utility>

// ModelVoice::accumulateBlock for one instruction set (Arch), over pieces of the
// block. First the branch filters of every voice, sample by sample, with the voices
// side by side in the lanes of float batches: each batch's two one-poles are short
// recursions of their own, so all of them overlap in the processor. Then, group by
// group of as many voices as a batch of doubles holds, the weighting filters and
// energy sums over the piece, sample by sample in the lanes of double batches, the
// states in registers from the first sample to the last.
template <typename Arch>
struct ModelVoiceBlock
{
    using Floats = xsimd::batch<float, Arch>;
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int floatLanes = (int) Floats::size;
    static constexpr int groupLanes = (int) Doubles::size;
    static constexpr size_t groupLaneCount = Doubles::size;

    static void run (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                     double decimation, const StepEnds& steps) noexcept
    {
        for (int first = 0; first < numVoices; first += maxVoices)
        {
            const auto count = numVoices - first < maxVoices ? numVoices - first : maxVoices;
            runVoices (voices + first, outputs + first, first, count, numVoices, n, decimation, steps);
        }
    }

private:
    // The voices taken at once and the samples of one piece; a piece's branch outputs
    // are rows of rowValues floats, one per voice and the rest zero, small enough to
    // stay in the first-level cache beside everything else the chain touches.
    static constexpr int maxVoices = 24;
    static constexpr int pieceSamples = 32;
    static constexpr int rowValues = (maxVoices + floatLanes - 1) / floatLanes * floatLanes;
    static constexpr int maxBatches = rowValues / floatLanes;
    static constexpr int maxGroups = (maxVoices + groupLanes - 1) / groupLanes;
    static_assert (floatLanes % groupLanes == 0, "a group's voices lie within one float batch");

    // Batch counts up to maxBatches; larger ones never occur and share its loop.
    template <int count>
    using batchCount = std::integral_constant<int, (count < maxBatches ? count : maxBatches)>;

    template <typename Fn, int... k>
    static VELMORANT_ALWAYS_INLINE Floats expand (Fn& fn, int b, int i, std::integer_sequence<int, k...>) noexcept
    {
        return fn (b, i, std::integral_constant<int, k> {}...);
    }

    static constexpr float silence[(size_t) pieceSamples] {};

    struct Branches
    {
        alignas (64) float low[(size_t) pieceSamples][(size_t) rowValues];
        alignas (64) float high[(size_t) pieceSamples][(size_t) rowValues];
    };

    // The branch filters of every voice, a batch of voices per lane set.
    struct BranchFilters
    {
        Floats lowState[(size_t) maxBatches], highState[(size_t) maxBatches];
        Floats lowCoeff[(size_t) maxBatches], highCoeff[(size_t) maxBatches];
    };

    using Weighting = typename KWeightingBlock<Arch>::Lanes;

    // A group's weighting filters and sums, and the steps it has handed out.
    struct Group
    {
        Weighting low, high;
        Doubles sumLow, sumHigh, sumCross;
        int stepsDone = 0;
    };

    // Voices first ... first + count - 1 of numVoices over the block: the filters and
    // sums are taken from the voices once, run piece by piece and given back.
    static void runVoices (ModelVoice* const* voices, const float* const* outputs, int first, int count,
                           int numVoices, int n, double decimation, const StepEnds& steps) noexcept
    {
        Branches branches;
        BranchFilters filters;

        // Only the groups in use are made: a group's filters start idle, and making
        // every one of them would cost more than a short block itself.
        alignas (Group) unsigned char groupSpace[sizeof (Group) * (size_t) maxGroups];
        auto* const groups = reinterpret_cast<Group*> (groupSpace);
        const int numBatches = (count + floatLanes - 1) / floatLanes;
        const int numGroups = (count + groupLanes - 1) / groupLanes;
        const auto inGroup = [count] (int g) { return count - g * groupLanes < groupLanes ? count - g * groupLanes : groupLanes; };

        gatherBranches (voices, count, numBatches, filters);

        for (int g = 0; g < numGroups; ++g)
            new (groups + g) Group (gatherGroup (voices + g * groupLanes, inGroup (g)));

        for (int start = 0; start < n || start == 0; start += pieceSamples)
        {
            const auto length = n - start < pieceSamples ? n - start : pieceSamples;
            const auto last = start + pieceSamples >= n;

            if (length > 0)
                runBranches (outputs, count, numBatches, start, length, filters, branches);

            for (int g = 0; g < numGroups; ++g)
                runWeighting (groups[g], branches, g * groupLanes, inGroup (g), first + g * groupLanes, numVoices,
                              start, length, last, decimation, steps);
        }

        scatterBranches (voices, count, numBatches, filters);

        for (int g = 0; g < numGroups; ++g)
            scatterGroup (voices + g * groupLanes, inGroup (g), groups[g]);
    }

    // Lanes past the last voice get idle filters and are never written back.
    static void gatherBranches (ModelVoice* const* voices, int count, int numBatches, BranchFilters& filters) noexcept
    {
        for (int b = 0; b < numBatches; ++b)
        {
            alignas (64) float values[4][(size_t) floatLanes] {};

            for (int k = 0; k < floatLanes && b * floatLanes + k < count; ++k)
            {
                const auto& voice = *voices[b * floatLanes + k];
                values[0][k] = voice.lowState;
                values[1][k] = voice.highState;
                values[2][k] = voice.lowCoeff;
                values[3][k] = voice.highCoeff;
            }

            filters.lowState[b] = Floats::load_aligned (values[0]);
            filters.highState[b] = Floats::load_aligned (values[1]);
            filters.lowCoeff[b] = Floats::load_aligned (values[2]);
            filters.highCoeff[b] = Floats::load_aligned (values[3]);
        }
    }

    static void scatterBranches (ModelVoice* const* voices, int count, int numBatches, const BranchFilters& filters) noexcept
    {
        for (int b = 0; b < numBatches; ++b)
        {
            alignas (64) float states[2][(size_t) floatLanes];
            filters.lowState[b].store_aligned (states[0]);
            filters.highState[b].store_aligned (states[1]);

            for (int k = 0; k < floatLanes && b * floatLanes + k < count; ++k)
            {
                voices[b * floatLanes + k]->lowState = states[0][k];
                voices[b * floatLanes + k]->highState = states[1][k];
            }
        }
    }

    // The branch filters of every voice over samples start ... start + length - 1,
    // into rows of `branches`.
    static void runBranches (const float* const* outputs, int count, int numBatches, int start, int length,
                             BranchFilters& filters, Branches& branches) noexcept
    {
        // Lanes past the last voice take silence.
        const float* lines[(size_t) rowValues];

        for (int v = 0; v < numBatches * floatLanes; ++v)
            lines[v] = v < count ? outputs[v] + start : silence;

        const auto column = [&] (int b, int i, auto... k) VELMORANT_INLINE_LAMBDA
        {
            return Floats { lines[b * floatLanes + decltype (k)::value][i]... };
        };

        // One sample of every batch of voices; a loop for each batch count, so that
        // every state stays in a register.
        const auto over = [&] (auto batches)
        {
            constexpr int numLoaded = decltype (batches)::value;
            Floats lowState[(size_t) numLoaded], highState[(size_t) numLoaded];

            for (int b = 0; b < numLoaded; ++b)
            {
                lowState[b] = filters.lowState[b];
                highState[b] = filters.highState[b];
            }

            for (int i = 0; i < length; ++i)
            {
                for (int b = 0; b < numLoaded; ++b)
                {
                    const auto y = expand (column, b, i, std::make_integer_sequence<int, floatLanes> {});
                    voice::lowBranch (y, lowState[b], filters.lowCoeff[b]).store_aligned (branches.low[i] + b * floatLanes);
                    voice::highBranch (y, highState[b], filters.highCoeff[b]).store_aligned (branches.high[i] + b * floatLanes);
                }
            }

            for (int b = 0; b < numLoaded; ++b)
            {
                filters.lowState[b] = lowState[b];
                filters.highState[b] = highState[b];
            }
        };

        static_assert (maxBatches <= 6, "a case for every batch count");

        switch (numBatches)
        {
            case 1: over (batchCount<1>{}); break;
            case 2: over (batchCount<2>{}); break;
            case 3: over (batchCount<3>{}); break;
            case 4: over (batchCount<4>{}); break;
            case 5: over (batchCount<5>{}); break;
            case 6: over (batchCount<6>{}); break;
            default: break;
        }
    }

    // One group's weighting filters and sums over the piece's branch outputs (the
    // group's voices from value `column` of each row on), in registers. `voice` is the
    // group's first voice among all numVoices, for the step sums.
    static void runWeighting (Group& group, const Branches& branches, int column, int count, int voice,
                              int numVoices, int start, int length, bool last, double decimation,
                              const StepEnds& steps) noexcept
    {
        auto lowWeighting = group.low;
        auto highWeighting = group.high;
        auto sumLow = group.sumLow, sumHigh = group.sumHigh, sumCross = group.sumCross;
        const Doubles f (decimation);
        int i = 0;

        // Runs up to sample `until` of the piece.
        const auto runUntil = [&] (int until) VELMORANT_INLINE_LAMBDA
        {
            for (; i < until; ++i)
            {
                const auto kl = lowWeighting.process (Doubles::load_unaligned (branches.low[i] + column));
                const auto kh = highWeighting.process (Doubles::load_unaligned (branches.high[i] + column));
                voice::addEnergies (sumLow, sumHigh, sumCross, kl, kh, f);
            }
        };

        // Every step that ends within the piece (or at its end, for the block's last
        // piece) takes the sums so far.
        auto& done = group.stepsDone;

        for (; done < steps.count && steps.ends[done] - start <= (last ? length : length - 1); ++done)
        {
            runUntil (steps.ends[done] - start);
            auto* into = steps.sums + done * numVoices + voice;
            storeSums (into, count, &BandEnergies::low, sumLow);
            storeSums (into, count, &BandEnergies::high, sumHigh);
            storeSums (into, count, &BandEnergies::cross, sumCross);
            sumLow = sumHigh = sumCross = Doubles (0.0);
        }

        runUntil (length);

        group.low = lowWeighting;
        group.high = highWeighting;
        group.sumLow = sumLow;
        group.sumHigh = sumHigh;
        group.sumCross = sumCross;
    }

    static Group gatherGroup (ModelVoice* const* voices, int count) noexcept
    {
        return { gatherWeighting (voices, count, &ModelVoice::lowWeighting),
                 gatherWeighting (voices, count, &ModelVoice::highWeighting),
                 gatherSum (voices, count, &BandEnergies::low),
                 gatherSum (voices, count, &BandEnergies::high),
                 gatherSum (voices, count, &BandEnergies::cross),
                 0 };
    }

    static void scatterGroup (ModelVoice* const* voices, int count, const Group& group) noexcept
    {
        scatterWeighting (voices, count, &ModelVoice::lowWeighting, group.low);
        scatterWeighting (voices, count, &ModelVoice::highWeighting, group.high);
        storeSums (voices, count, &BandEnergies::low, group.sumLow);
        storeSums (voices, count, &BandEnergies::high, group.sumHigh);
        storeSums (voices, count, &BandEnergies::cross, group.sumCross);
    }

    // A filter of each of the group's voices in lanes: lanes past the group's last voice
    // get an idle filter and are never written back.
    static Weighting gatherWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter) noexcept
    {
        const KWeighting* filters[groupLaneCount] {};

        for (int v = 0; v < count; ++v)
            filters[v] = &(group[v]->*filter);

        return KWeightingBlock<Arch>::gather (filters, count);
    }

    static void scatterWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter,
                                  const Weighting& lanesFilter) noexcept
    {
        KWeighting* filters[groupLaneCount] {};

        for (int v = 0; v < count; ++v)
            filters[v] = &(group[v]->*filter);

        KWeightingBlock<Arch>::scatter (filters, count, lanesFilter);
    }

    static Doubles gatherSum (ModelVoice* const* group, int count, double BandEnergies::* field) noexcept
    {
        alignas (64) double values[groupLaneCount] {};

        for (int v = 0; v < count; ++v)
            values[v] = group[v]->sums.*field;

        return Doubles::load_aligned (values);
    }

    static void storeSums (BandEnergies* into, int count, double BandEnergies::* field, Doubles sum) noexcept
    {
        alignas (64) double values[groupLaneCount];
        sum.store_aligned (values);

        for (int v = 0; v < count; ++v)
            into[v].*field = values[v];
    }

    static void storeSums (ModelVoice* const* group, int count, double BandEnergies::* field, Doubles sum) noexcept
    {
        alignas (64) double values[groupLaneCount];
        sum.store_aligned (values);

        for (int v = 0; v < count; ++v)
            group[v]->sums.*field = values[v];
    }
};
