#pragma once

#include "KWeighting.h"
#include "dsp/simd/Lanes.h"

#include <xsimd/xsimd.hpp>

#include <utility>

// KWeighting::processBlock for one instruction set (Arch): the filters side by side in
// the lanes of double batches, as many to a batch as it holds, sample by sample, so
// that their recursions overlap in the processor with every state in a register.
// Lanes past the last filter take the first filter's input through an idle filter and
// are never written back.
template <typename Arch>
struct KWeightingBlock
{
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int lanes = (int) Doubles::size;
    static constexpr size_t laneCount = Doubles::size;

    static void run (KWeighting* const* filters, const float* const* in, double* const* out, int numFilters,
                     int numSamples) noexcept
    {
        for (int first = 0; first < numFilters; first += lanes)
            runGroup (filters + first, in + first, out + first, numFilters - first < lanes ? numFilters - first : lanes,
                      numSamples);
    }

private:
    using Scalar = KWeightingFilter<double>;
    using Lanes = KWeightingFilter<Doubles>;

    template <int... k>
    static VELMORANT_ALWAYS_INLINE Doubles inputs (const float* const* lines, int i, std::integer_sequence<int, k...>) noexcept
    {
        return Doubles { (double) lines[k][i]... };
    }

    static void runGroup (KWeighting* const* filters, const float* const* in, double* const* out, int count,
                          int numSamples) noexcept
    {
        alignas (64) double table[(size_t) Scalar::numMembers][laneCount];
        const Scalar idle;
        const float* lines[laneCount];

        for (int v = 0; v < lanes; ++v)
            lines[v] = in[v < count ? v : 0];

        Scalar::forEachMember ([&] (int k, double Scalar::* member)
        {
            for (int v = 0; v < lanes; ++v)
                table[k][v] = v < count ? static_cast<const Scalar&> (*filters[v]).*member : idle.*member;
        });

        Lanes local;
        Lanes::forEachMember ([&] (int k, Doubles Lanes::* member) { local.*member = Doubles::load_aligned (table[k]); });

        for (int i = 0; i < numSamples; ++i)
        {
            alignas (64) double y[laneCount];
            local.process (inputs (lines, i, std::make_integer_sequence<int, lanes> {})).store_aligned (y);

            for (int v = 0; v < count; ++v)
                out[v][i] = y[v];
        }

        Lanes::forEachMember ([&] (int k, Doubles Lanes::* member) { (local.*member).store_aligned (table[k]); });

        Scalar::forEachMember ([&] (int k, double Scalar::* member)
        {
            for (int v = 0; v < count; ++v)
                static_cast<Scalar&> (*filters[v]).*member = table[k][v];
        });
    }
};
