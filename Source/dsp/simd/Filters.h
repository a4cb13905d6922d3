#pragma once

#include "Fused.h"

#include <xsimd/xsimd.hpp>

// The two filter steps the signal chain is built from, written once for a plain
// value (float or double) and for a batch of lanes (xsimd::batch). Internal
// linkage, as in Lanes.h: each instruction set compiles its own copy.
namespace filters
{
namespace
{
    // One-pole low-pass: state = (state - in) * coeff + in, in that order.
    template <typename V>
    inline V onePole (V& state, V in, V coeff) noexcept
    {
        state = (state - in) * coeff + in;
        return state;
    }

    // One second-order section in transposed direct form II, normalised (a0 = 1).
    template <typename V>
    inline V secondOrder (V x, V b0, V b1, V b2, V a1, V a2, V& s1, V& s2) noexcept
    {
        const V y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // The same section on lanes of doubles (the loudness filters), its products and
    // sums fused: the next sample waits for two fused multiply-adds instead of a
    // product, a difference, a sum and another product and sum. Its rounding differs
    // from the plain double's near 1e-16, far below anything the loudness is read
    // to. Lanes of floats (the equalisers) keep the stated order: a low shelf boosted
    // at 40 Hz carries a change in the last place of its input into the output at
    // -70 dB.
    template <typename A>
    inline xsimd::batch<double, A> secondOrder (xsimd::batch<double, A> x, xsimd::batch<double, A> b0, xsimd::batch<double, A> b1,
                                                xsimd::batch<double, A> b2, xsimd::batch<double, A> a1, xsimd::batch<double, A> a2,
                                                xsimd::batch<double, A>& s1, xsimd::batch<double, A>& s2) noexcept
    {
        const auto y = fused::fma (b0, x, s1);
        s1 = fused::fnma (a1, y, fused::fma (b1, x, s2));
        s2 = fused::fnma (a2, y, b2 * x);
        return y;
    }
}
}
