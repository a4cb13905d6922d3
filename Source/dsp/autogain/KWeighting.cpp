/*
 * Designs the two biquads of the loudness pre-filter for a sample rate by the bilinear transform,
 * and hands whole blocks to the active SIMD kernels. prepare must run before any filtering, as the
 * default coefficients pass the signal unchanged.
 */
#include "KWeighting.h"

#include "dsp/simd/SimdKernels.h"

#include <cmath>

void KWeighting::prepare (double rate) noexcept
{
    {
        // High shelf at 1681.97 Hz: pi * f0 = 5284.078578647628.
        constexpr double q = 0.7071752369554196;
        constexpr double vh = 1.5848647011308556;
        constexpr double vb = 1.2587209302325617;
        // The tan prewarps the corner so that f0 stays in place. The shelf's gain comes to 1 at 0
        // Hz and vh, about 4 dB, at half the rate.
        const double k = std::tan (5284.078578647628 / rate);
        const double a0 = 1.0 + k / q + k * k;
        shelfB0 = (vh + vb * k / q + k * k) / a0;
        shelfB1 = 2.0 * (k * k - vh) / a0;
        shelfB2 = (vh - vb * k / q + k * k) / a0;
        shelfA1 = 2.0 * (k * k - 1.0) / a0;
        shelfA2 = (1.0 - k / q + k * k) / a0;
    }

    {
        // High-pass at 38.135 Hz: pi * f0 = 119.8061151453059.
        constexpr double q = 0.5003270373238773;
        const double k = std::tan (119.8061151453059 / rate);
        const double a0 = 1.0 + k / q + k * k;
        // Not divided by a0, so the gain far above the corner is a0, about 1.005 at 48 kHz.
        highPassB0 = 1.0;
        highPassB1 = -2.0;
        highPassB2 = 1.0;
        highPassA1 = 2.0 * (k * k - 1.0) / a0;
        highPassA2 = (1.0 - k / q + k * k) / a0;
    }

    reset();
}

void KWeighting::reset() noexcept
{
    shelfS1 = shelfS2 = 0.0;
    highPassS1 = highPassS2 = 0.0;
}

void KWeighting::processBlock (KWeighting* const* filters, const float* const* in, double* const* out, int numFilters,
                               int numSamples) noexcept
{
    if (numFilters > 0 && numSamples > 0)
        SimdKernels::active().weighLoudness (filters, in, out, numFilters, numSamples);
}
