/*
 * Advances voices by copying each group's state out of the ModelVoice objects, computing on the
 * copies and writing them back. run cuts the work into short pieces and groups, and runGroup
 * carries one group through one piece. The gather functions turn per-voice fields into batches
 * with one voice per lane, and the scatter functions undo that. Because the state is back in the
 * voices after each piece, the next piece or call carries on where it stopped. A voice may appear
 * only once in a group, or one lane's result would overwrite the other's.
 */
#pragma once

#include "ModelVoice.h"
#include "VoiceStages.h"

#include <xsimd/xsimd.hpp>

// ModelVoice::accumulateBlock for one instruction set (Arch): voices in groups of
// as many as a batch of doubles holds. The branch filters run voice by voice in
// single precision, then the groups' K-weighting filters and energy sums run
// side by side in the lanes of double batches, sample by sample.
template <typename Arch>
struct ModelVoiceBlock
{
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int lanes = (int) Doubles::size;
    static constexpr size_t laneCount = Doubles::size;

    // The most samples one call takes; longer blocks are taken in pieces.
    static constexpr int maxSamples = 64;

    // Time is the outer loop, so all groups finish one piece before the next begins. For example,
    // 150 samples become pieces of 64, 64 and 22, and 5 voices in 2 lanes become groups of 2, 2
    // and 1. With no samples or no voices, nothing is touched.
    static void run (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                     double decimation) noexcept
    {
        for (int start = 0; start < n; start += maxSamples)
        {
            const auto length = n - start < maxSamples ? n - start : maxSamples;

            for (int first = 0; first < numVoices; first += lanes)
                runGroup (voices + first, outputs, first, numVoices - first < lanes ? numVoices - first : lanes,
                          start, length, decimation);
        }
    }

private:
    static void runGroup (ModelVoice* const* group, const float* const* outputs, int first, int count, int start,
                          int n, double decimation) noexcept
    {
        // Branch outputs, lane by lane: [i * lanes + v]. The voices' one-poles run
        // side by side in plain floats, so that their chains overlap in the processor.
        alignas (64) double low[(size_t) maxSamples * laneCount];
        // The 64-byte alignment suits load_aligned for registers of up to 512 bits. A row is
        // exactly one batch long, so the start of every row is aligned too.
        alignas (64) double high[(size_t) maxSamples * laneCount];
        float lowStates[laneCount] {}, highStates[laneCount] {}, lowCoeffs[laneCount] {}, highCoeffs[laneCount] {};
        const float* lines[laneCount] {};

        for (int v = 0; v < count; ++v)
        {
            lowStates[v] = group[v]->lowState;
            highStates[v] = group[v]->highState;
            lowCoeffs[v] = group[v]->lowCoeff;
            highCoeffs[v] = group[v]->highCoeff;
            // group already begins at this group's first voice, but outputs is the whole list,
            // hence first + v here and plain v above.
            lines[v] = outputs[first + v] + start;
        }

        for (int i = 0; i < n; ++i)
        {
            for (int v = 0; v < count; ++v)
            {
                const auto y = lines[v][i];
                low[i * lanes + v] = (double) voice::lowBranch (y, lowStates[v], lowCoeffs[v]);
                high[i * lanes + v] = (double) voice::highBranch (y, highStates[v], highCoeffs[v]);
            }

            // The arrays start uninitialised and whole rows are loaded below, so unused lanes must
            // be filled. With 4 lanes and 3 voices, lane 3 gets 0.0 in each row.
            for (int v = count; v < lanes; ++v)
                low[i * lanes + v] = high[i * lanes + v] = 0.0;
        }

        for (int v = 0; v < count; ++v)
        {
            group[v]->lowState = lowStates[v];
            group[v]->highState = highStates[v];
        }

        auto lowWeighting = gatherWeighting (group, count, &ModelVoice::lowWeighting);
        auto highWeighting = gatherWeighting (group, count, &ModelVoice::highWeighting);
        auto sumLow = gatherSum (group, count, &BandEnergies::low);
        auto sumHigh = gatherSum (group, count, &BandEnergies::high);
        auto sumCross = gatherSum (group, count, &BandEnergies::cross);
        const Doubles f (decimation);

        // The recursion runs from row to row while the lanes stay independent. With 4 lanes,
        // sample 2 is loaded from elements 8 to 11.
        for (int i = 0; i < n; ++i)
        {
            const auto kl = lowWeighting.process (Doubles::load_aligned (low + i * lanes));
            const auto kh = highWeighting.process (Doubles::load_aligned (high + i * lanes));
            voice::addEnergies (sumLow, sumHigh, sumCross, kl, kh, f);
        }

        scatterWeighting (group, count, &ModelVoice::lowWeighting, lowWeighting);
        scatterWeighting (group, count, &ModelVoice::highWeighting, highWeighting);
        scatterSum (group, count, &BandEnergies::low, sumLow);
        scatterSum (group, count, &BandEnergies::high, sumHigh);
        scatterSum (group, count, &BandEnergies::cross, sumCross);
    }

    using Weighting = KWeightingFilter<Doubles>;
    using ScalarWeighting = KWeightingFilter<double>;

    // Lanes past the group's last voice get an idle filter and are never written back.
    static Weighting gatherWeighting (ModelVoice* const* group, int count, KWeighting ModelVoice::* filter) noexcept
    {
        alignas (64) double table[(size_t) ScalarWeighting::numMembers][laneCount];
        const ScalarWeighting idle;

        // The table has one row per filter member and one column per voice. The index k ties the
        // scalar filter's members to the batch filter's, so both forEachMember versions must visit
        // them in the same order.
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
            // Stops at count, not lanes: in a part-filled last group, going further would reach
            // past the list of voices.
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

    static void scatterSum (ModelVoice* const* group, int count, double BandEnergies::* field, Doubles sum) noexcept
    {
        alignas (64) double values[laneCount];
        sum.store_aligned (values);

        for (int v = 0; v < count; ++v)
            group[v]->sums.*field = values[v];
    }
};
