#pragma once

#include "dsp/simd/Filters.h"

// A model voice's arithmetic after its circuit, written once for plain values and
// for lanes: the tone control's two branches (650 Hz low-pass, and the input minus
// a 1300 Hz low-pass), and the energies of their K-weighted outputs.
namespace voice
{
namespace
{
    template <typename V>
    inline V lowBranch (V y, V& lowState, V lowCoeff) noexcept
    {
        return filters::onePole (lowState, y, lowCoeff);
    }

    template <typename V>
    inline V highBranch (V y, V& highState, V highCoeff) noexcept
    {
        filters::onePole (highState, y, highCoeff);
        return y - highState;
    }

    // Each decimated sample stands for f base-rate samples in the sums.
    template <typename D>
    inline void addEnergies (D& low, D& high, D& cross, D kl, D kh, D f) noexcept
    {
        low += f * (kl * kl);
        high += f * (kh * kh);
        cross += f * kl * kh;
    }
}
}
