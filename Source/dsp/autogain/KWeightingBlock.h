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

    using Lanes = KWeightingFilter<Doubles>;

    // The filters' coefficients and states in the lanes of one filter; lanes past the
    // last of `count` filters get an idle filter.
    static Lanes gather (const KWeighting* const* filters, int count) noexcept
    {
        alignas (64) double table[(size_t) Scalar::numMembers][laneCount];
        const Scalar idle;

        Scalar::forEachMember ([&] (int k, double Scalar::* member)
        {
            for (int v = 0; v < lanes; ++v)
                table[k][v] = v < count ? static_cast<const Scalar&> (*filters[v]).*member : idle.*member;
        });

        Lanes result;
        Lanes::forEachMember ([&] (int k, Doubles Lanes::* member) { result.*member = Doubles::load_aligned (table[k]); });
        return result;
    }

    // The lanes' states (and coefficients) back into the first `count` filters.
    static void scatter (KWeighting* const* filters, int count, const Lanes& lanesFilter) noexcept
    {
        alignas (64) double table[(size_t) Lanes::numMembers][laneCount];
        Lanes::forEachMember ([&] (int k, Doubles Lanes::* member) { (lanesFilter.*member).store_aligned (table[k]); });

        Scalar::forEachMember ([&] (int k, double Scalar::* member)
        {
            for (int v = 0; v < count; ++v)
                static_cast<Scalar&> (*filters[v]).*member = table[k][v];
        });
    }

private:
    using Scalar = KWeightingFilter<double>;

    template <int... k>
    static VELMORANT_ALWAYS_INLINE Doubles inputs (const float* const* lines, int i, std::integer_sequence<int, k...>) noexcept
    {
        return Doubles { (double) lines[k][i]... };
    }

    static void runGroup (KWeighting* const* filters, const float* const* in, double* const* out, int count,
                          int numSamples) noexcept
    {
        const float* lines[laneCount];

        for (int v = 0; v < lanes; ++v)
            lines[v] = in[v < count ? v : 0];

        auto local = gather (filters, count);

        for (int i = 0; i < numSamples; ++i)
        {
            alignas (64) double y[laneCount];
            local.process (inputs (lines, i, std::make_integer_sequence<int, lanes> {})).store_aligned (y);

            for (int v = 0; v < count; ++v)
                out[v][i] = y[v];
        }

        scatter (filters, count, local);
    }
};
