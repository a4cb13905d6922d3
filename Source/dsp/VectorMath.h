#pragma once

#include "Float4.h"

// Four-lane versions of the transcendental functions the fuzz circuits use, each
// within 2 units in the last place of the single-precision C library function it
// replaces over the arguments the circuits give it (the tests sweep those ranges
// densely). Ranges: exp for x <= 0; tanh for any x; powFourTenths for 1 <= x < 2^64;
// powTwoAndAHalf for 0 <= x < 2^25.
namespace VectorMath
{
    // e^x for x <= 88.
    inline Float4 exp (Float4 x) noexcept
    {
        x = max (x, Float4::broadcast (-87.0f));
        const auto n = roundNearest (x * 1.44269504088896341f);
        auto r = x - n * 0.693359375f;
        r = r - n * -2.12194440e-4f;
        const auto r2 = r * r;
        auto p = r * 1.9875691500e-4f + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const auto y = p * r2 + r + 1.0f;
        return y * exp2Integer (n);
    }

    // The two halves of tanh below. Near 0 (|x| < 0.625): an odd polynomial.
    inline Float4 tanhNearZero (Float4 x) noexcept
    {
        const auto z = x * x;
        auto p = z * -5.70498872745e-3f + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        return p * z * x + x;
    }

    // Elsewhere, from e = e^(2|x|) (with |x| at most 44): tanh |x| = 1 - 2 / (e + 1).
    inline Float4 tanhOfMagnitudeFromExp (Float4 e) noexcept
    {
        return 1.0f - 2.0f / (e + 1.0f);
    }

    // Hyperbolic tangent.
    inline Float4 tanh (Float4 x) noexcept
    {
        const auto magnitude = abs (x);
        const auto sign = bitAnd (x, signBits());
        const auto e = exp (min (magnitude, Float4::broadcast (44.0f)) * 2.0f);
        const auto large = bitOr (tanhOfMagnitudeFromExp (e), sign);
        return select (magnitude < 0.625f, tanhNearZero (x), large);
    }

    // x^2.5 for 0 <= x < 2^25, evaluated in double and rounded once.
    inline Float4 powTwoAndAHalf (Float4 x) noexcept
    {
        const auto twoAndAHalf = [] (Double2 d) { return d * d * sqrt (d); };
        return Double2::join (twoAndAHalf (Double2::lowHalf (x)), twoAndAHalf (Double2::highHalf (x)));
    }

    // x^0.4f for 1 <= x < 2^64 (0.4f is 0.4000000059604645): a float estimate from
    // log2 and exp2, refined by one Newton step on y^5 = x^2 in double, corrected for
    // the exponent's float rounding and rounded once.
    inline Float4 powFourTenths (Float4 x) noexcept
    {
        Float4 mantissa, exponent;
        splitExponent (x, mantissa, exponent);

        // Mantissa into [0.707, 1.414), for a short series of log2.
        const auto high = mantissa >= 1.41421356f;
        mantissa = select (high, mantissa * 0.5f, mantissa);
        exponent = select (high, exponent + 1.0f, exponent);

        const auto s = (mantissa - 1.0f) / (mantissa + 1.0f);
        const auto s2 = s * s;
        auto series = s2 * (1.0f / 7.0f) + (1.0f / 5.0f);
        series = series * s2 + (1.0f / 3.0f);
        series = series * s2 + 1.0f;
        const auto log2x = exponent + series * s * 2.88539008177792681f;   // 2 / ln 2

        const auto t = log2x * 0.4f;
        const auto n = roundNearest (t);
        const auto f = (t - n) * 0.693147180559945309f;
        auto q = f * (1.0f / 720.0f) + (1.0f / 120.0f);
        q = q * f + (1.0f / 24.0f);
        q = q * f + (1.0f / 6.0f);
        q = q * f + 0.5f;
        q = q * f + 1.0f;
        q = q * f + 1.0f;
        const auto estimate = q * exp2Integer (n);

        // x^(0.4f - 0.4) = 1 + (0.4f - 0.4) * ln x, to well below a float's resolution.
        constexpr double exponentExcess = (double) 0.4f - 0.4;
        constexpr double ln2 = 0.693147180559945309;

        const auto refine = [] (Double2 y, Double2 xd, Double2 log2xd)
        {
            const auto y2 = y * y;
            const auto y4 = y2 * y2;
            const auto refined = y - (y4 * y - xd * xd) / (Double2::broadcast (5.0) * y4);
            return refined * (Double2::broadcast (1.0) + Double2::broadcast (exponentExcess * ln2) * log2xd);
        };

        return Double2::join (refine (Double2::lowHalf (estimate), Double2::lowHalf (x), Double2::lowHalf (log2x)),
                              refine (Double2::highHalf (estimate), Double2::highHalf (x), Double2::highHalf (log2x)));
    }
}
