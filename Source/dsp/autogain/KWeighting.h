#pragma once

#include "dsp/simd/Filters.h"

#include <initializer_list>

// The loudness pre-filter: a high shelf (+4 dB above about 1.7 kHz) followed by a
// 38 Hz high-pass, as two transposed-direct-form-II biquads in double precision.
// Mean-square energy after this filter is what the auto gain calls loudness.
// V is double, or a batch of doubles for several filters side by side.
template <typename V>
struct KWeightingFilter
{
    V process (V x) noexcept
    {
        const V y1 = filters::secondOrder (x, shelfB0, shelfB1, shelfB2, shelfA1, shelfA2, shelfS1, shelfS2);
        return filters::secondOrder (y1, highPassB0, highPassB1, highPassB2, highPassA1, highPassA2, highPassS1, highPassS2);
    }

    static constexpr int numMembers = 14;

    // Calls fn (index, member pointer) for every coefficient and state, in the same
    // order for every lane type, so that filters can be copied between lane types.
    template <typename Fn>
    static void forEachMember (Fn&& fn)
    {
        int k = 0;

        for (auto member : { &KWeightingFilter::shelfB0, &KWeightingFilter::shelfB1, &KWeightingFilter::shelfB2,
                             &KWeightingFilter::shelfA1, &KWeightingFilter::shelfA2, &KWeightingFilter::highPassB0,
                             &KWeightingFilter::highPassB1, &KWeightingFilter::highPassB2, &KWeightingFilter::highPassA1,
                             &KWeightingFilter::highPassA2, &KWeightingFilter::shelfS1, &KWeightingFilter::shelfS2,
                             &KWeightingFilter::highPassS1, &KWeightingFilter::highPassS2 })
            fn (k++, member);
    }

    V shelfB0 = V (1), shelfB1 = V (0), shelfB2 = V (0), shelfA1 = V (0), shelfA2 = V (0);
    V highPassB0 = V (1), highPassB1 = V (0), highPassB2 = V (0), highPassA1 = V (0), highPassA2 = V (0);
    V shelfS1 = V (0), shelfS2 = V (0);
    V highPassS1 = V (0), highPassS2 = V (0);
};

class KWeighting : public KWeightingFilter<double>
{
public:
    // Designs both stages for the given rate (Hz) and clears the state.
    void prepare (double rate) noexcept;

    // Clears the filter state, keeping the coefficients.
    void reset() noexcept;

    // process() for several filters over a block: filter f turns in[f][0 ... numSamples - 1]
    // into out[f][...], side by side in SIMD lanes (see SimdKernels), its products and
    // sums fused where the lanes have fused steps, within 1e-12 of process().
    static void processBlock (KWeighting* const* filters, const float* const* in, double* const* out, int numFilters,
                              int numSamples) noexcept;
};
