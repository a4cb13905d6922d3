#pragma once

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
}
}
