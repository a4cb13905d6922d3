#pragma once

#include "ModelVoice.h"
#include "VoiceStages.h"
#include "dsp/simd/Lanes.h"

#include <xsimd/xsimd.hpp>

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
    // are rows of rowValues floats, one per voice and the rest zero.
    static constexpr int maxVoices = 24;
    static constexpr int pieceSamples = 128;
    static constexpr int rowValues = (maxVoices + floatLanes - 1) / floatLanes * floatLanes;
    static constexpr int maxBatches = rowValues / floatLanes;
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

    // Voices first ... first + count - 1 of numVoices over the block.
    static void runVoices (ModelVoice* const* voices, const float* const* outputs, int first, int count,
                           int numVoices, int n, double decimation, const StepEnds& steps) noexcept
    {
        Branches branches;
        const int numBatches = (count + floatLanes - 1) / floatLanes;
        const int numGroups = (count + groupLanes - 1) / groupLanes;
        int stepsDone[(size_t) (maxVoices + groupLanes - 1) / groupLanes] {};

        for (int start = 0; start < n || start == 0; start += pieceSamples)
        {
            const auto length = n - start < pieceSamples ? n - start : pieceSamples;
            const auto last = start + pieceSamples >= n;

            if (length > 0)
                runBranches (voices, outputs, count, numBatches, start, length, branches);

            for (int g = 0; g < numGroups; ++g)
            {
                const auto from = g * groupLanes;
                runWeighting (voices + from, branches, from, count - from < groupLanes ? count - from : groupLanes,
                              first + from, numVoices, start, length, last, decimation, steps, stepsDone[g]);
            }
        }
    }

    // The branch filters of every voice over samples start ... start + length - 1,
    // into rows of `branches`.
    static void runBranches (ModelVoice* const* voices, const float* const* outputs, int count, int numBatches,
                             int start, int length, Branches& branches) noexcept
    {
        Floats lowState[(size_t) maxBatches], highState[(size_t) maxBatches];
        Floats lowCoeff[(size_t) maxBatches], highCoeff[(size_t) maxBatches];
        const float* lines[(size_t) rowValues];

        for (int b = 0; b < numBatches; ++b)
        {
            alignas (64) float states[2][(size_t) floatLanes] {}, coeffs[2][(size_t) floatLanes] {};

            for (int k = 0; k < floatLanes && b * floatLanes + k < count; ++k)
            {
                const auto& voice = *voices[b * floatLanes + k];
                states[0][k] = voice.lowState;
                states[1][k] = voice.highState;
                coeffs[0][k] = voice.lowCoeff;
                coeffs[1][k] = voice.highCoeff;
            }

            lowState[b] = Floats::load_aligned (states[0]);
            highState[b] = Floats::load_aligned (states[1]);
            lowCoeff[b] = Floats::load_aligned (coeffs[0]);
            highCoeff[b] = Floats::load_aligned (coeffs[1]);
        }

        // Lanes past the last voice take silence through idle filters.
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
            for (int i = 0; i < length; ++i)
            {
                for (int b = 0; b < decltype (batches)::value; ++b)
                {
                    const auto y = expand (column, b, i, std::make_integer_sequence<int, floatLanes> {});
                    voice::lowBranch (y, lowState[b], lowCoeff[b]).store_aligned (branches.low[i] + b * floatLanes);
                    voice::highBranch (y, highState[b], highCoeff[b]).store_aligned (branches.high[i] + b * floatLanes);
                }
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

        for (int b = 0; b < numBatches; ++b)
        {
            alignas (64) float states[2][(size_t) floatLanes];
            lowState[b].store_aligned (states[0]);
            highState[b].store_aligned (states[1]);

            for (int k = 0; k < floatLanes && b * floatLanes + k < count; ++k)
            {
                voices[b * floatLanes + k]->lowState = states[0][k];
                voices[b * floatLanes + k]->highState = states[1][k];
            }
        }
    }

    // One group's weighting filters and sums over the piece's branch outputs (the
    // group's voices from value `column` of each row on). `voice` is the group's
    // first voice among all numVoices, for the step sums; stepsDone counts the group's
    // steps handed out so far.
    static void runWeighting (ModelVoice* const* group, const Branches& branches, int column, int count, int voice,
                              int numVoices, int start, int length, bool last, double decimation,
                              const StepEnds& steps, int& stepsDone) noexcept
    {
        auto lowWeighting = gatherWeighting (group, count, &ModelVoice::lowWeighting);
        auto highWeighting = gatherWeighting (group, count, &ModelVoice::highWeighting);
        auto sumLow = gatherSum (group, count, &BandEnergies::low);
        auto sumHigh = gatherSum (group, count, &BandEnergies::high);
        auto sumCross = gatherSum (group, count, &BandEnergies::cross);
        const Doubles f (decimation);
        int i = 0;

        // Runs up to sample `until` of the piece, then hands out the sums of every step
        // that ends there.
        const auto runUntil = [&] (int until) VELMORANT_INLINE_LAMBDA
        {
            for (; i < until; ++i)
            {
                const auto kl = lowWeighting.process (Doubles::load_unaligned (branches.low[i] + column));
                const auto kh = highWeighting.process (Doubles::load_unaligned (branches.high[i] + column));
                voice::addEnergies (sumLow, sumHigh, sumCross, kl, kh, f);
            }
        };

        for (; stepsDone < steps.count && steps.ends[stepsDone] - start <= (last ? length : length - 1); ++stepsDone)
        {
            runUntil (steps.ends[stepsDone] - start);
            auto* into = steps.sums + stepsDone * numVoices + voice;
            storeSums (into, count, &BandEnergies::low, sumLow);
            storeSums (into, count, &BandEnergies::high, sumHigh);
            storeSums (into, count, &BandEnergies::cross, sumCross);
            sumLow = sumHigh = sumCross = Doubles (0.0);
        }

        runUntil (length);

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
        alignas (64) double table[(size_t) ScalarWeighting::numMembers][groupLaneCount];
        const ScalarWeighting idle;

        ScalarWeighting::forEachMember ([&] (int k, double ScalarWeighting::* member)
        {
            for (int v = 0; v < groupLanes; ++v)
                table[k][v] = v < count ? static_cast<const ScalarWeighting&> (group[v]->*filter).*member : idle.*member;
        });

        Weighting result;
        Weighting::forEachMember ([&] (int k, Doubles Weighting::* member) { result.*member = Doubles::load_aligned (table[k]); });
        return result;
    }

    static void scatterWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter,
                                  const Weighting& lanesFilter) noexcept
    {
        alignas (64) double table[(size_t) Weighting::numMembers][groupLaneCount];
        Weighting::forEachMember ([&] (int k, Doubles Weighting::* member) { (lanesFilter.*member).store_aligned (table[k]); });

        ScalarWeighting::forEachMember ([&] (int k, double ScalarWeighting::* member)
        {
            for (int v = 0; v < count; ++v)
                static_cast<ScalarWeighting&> (group[v]->*filter).*member = table[k][v];
        });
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
