#pragma once

#include "Fused.h"

#include <xsimd/xsimd.hpp>

#include <cmath>

// The stage functions of the signal chain are small and called inside the block
// kernels' inner loops, where a call costs more than the stage: they are always inlined.
#if defined(__GNUC__) || defined(__clang__)
 #define VELMORANT_ALWAYS_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define VELMORANT_ALWAYS_INLINE __forceinline
#else
 #define VELMORANT_ALWAYS_INLINE inline
#endif

// The same for a lambda that is a loop's body, written after its parameter list. Left to
// itself the compiler may call such a lambda, and then the filter states it captures live
// in memory: every sample's recursion would wait on a store and a load.
#if defined(__GNUC__) || defined(__clang__)
 #define VELMORANT_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define VELMORANT_INLINE_LAMBDA
#endif

// The arithmetic the signal-processing templates are written in, for one float or
// for a SIMD batch of them (xsimd::batch). Code written with
// these functions runs unchanged on a plain float, where it is the reference
// arithmetic with the C library's functions (tanhf, expf, powf), and on a batch,
// where every lane computes the same expression with vector versions of those
// functions: polynomial and rational fits, each within a few units in the last
// place, with no range checks beyond what the circuits can feed them.
//
// Every function here has internal linkage: the same templates are compiled once
// per instruction set (see SimdKernels), and no copy built for a wider instruction
// set may stand in for another at link time.
namespace lanes
{
namespace
{
    //==============================================================================
    // Plain values.
    inline float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
    inline float abs (float x) noexcept { return std::abs (x); }
    inline float max (float a, float b) noexcept { return a < b ? b : a; }
    inline float tanh (float x) noexcept { return std::tanh (x); }
    inline float exp (float x) noexcept { return std::exp (x); }

    // x / c for a constant c: the reference arithmetic divides.
    inline float divideByConstant (float x, float c) noexcept { return x / c; }

    // a * b + c: the reference arithmetic rounds the product and the sum.
    inline float multiplyAdd (float a, float b, float c) noexcept { return a * b + c; }

    // A constant c added to the input of a riseOrTanh shaper (rise, scale) in
    // riseOrTanhOfQuotient, with the factors lanes fold it into: 2^(k c) for each
    // half's exponent k (see riseOrTanhOfPowers), the upper half's divided by rise. Made
    // once, where the constant is named.
    struct ShiftedInput
    {
        float c, riseFactor, fallFactor;
    };

    constexpr float log2e = 1.44269504088896341f;

    // 1.5 * 2^23: a float of magnitude below 2^22 plus this is rounded to a whole number
    // (in its lowest bits), and taking it away again gives that whole number as a float.
    constexpr float roundingShift = 12582912.0f;

    // The riseOrTanh shaper's halves as powers of two, 2^(k u): k = -rise log2 e for the
    // upper one, k = -2 log2 e / scale for the lower.
    inline float riseExponent (float rise) noexcept { return -rise * log2e; }
    inline float fallExponent (float scale) noexcept { return -2.0f * log2e / scale; }

    inline ShiftedInput shiftedInput (float c, float rise, float scale) noexcept
    {
        return { c, std::exp2 (riseExponent (rise) * c) / rise, std::exp2 (fallExponent (scale) * c) };
    }

    // A saturating shaper's two halves, plus an offset: (1 - e^(-rise u)) / rise for
    // u >= 0, and scale * tanh (u / scale) below (scale < 0, so that u / scale > 0
    // there). Only the half needed is evaluated.
    inline float riseOrTanh (float u, float rise, float scale, float offset) noexcept
    {
        return (u >= 0.0f ? (1.0f - std::exp (-rise * u)) / rise : scale * std::tanh (u / scale)) + offset;
    }

    // x / (1 + a q) + c, keeping the reciprocal in `reciprocal` (lanes carry it from
    // call to call).
    inline float divideByOnePlusAdd (float x, float a, float q, float& reciprocal, float c) noexcept
    {
        reciprocal = 1.0f / (a * q + 1.0f);
        return x * reciprocal + c;
    }

    // riseOrTanh of x / (1 + a q) + c, the reciprocal kept as divideByOnePlusAdd keeps it.
    inline float riseOrTanhOfQuotient (float x, float a, float q, float& reciprocal, const ShiftedInput& c, float rise,
                                       float scale, float offset) noexcept
    {
        return riseOrTanh (divideByOnePlusAdd (x, a, q, reciprocal, c.c), rise, scale, offset);
    }

    // a <= b ? atMost : above.
    inline float selectAtMost (float a, float b, float atMost, float above) noexcept
    {
        return a <= b ? atMost : above;
    }

    //==============================================================================
    // Batches.
    template <typename T, typename A>
    inline xsimd::batch<T, A> select (const xsimd::batch_bool<T, A>& condition, const xsimd::batch<T, A>& a,
                                      const xsimd::batch<T, A>& b) noexcept
    {
        return xsimd::select (condition, a, b);
    }

    template <typename T, typename A>
    inline xsimd::batch<T, A> abs (const xsimd::batch<T, A>& x) noexcept { return xsimd::abs (x); }

    // a < b ? b : a for b not NaN, in one instruction: the processors' max (b, a) is
    // b > a ? b : a.
    template <typename T, typename A>
    inline xsimd::batch<T, A> max (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
    {
        return xsimd::max (b, a);
    }

    // tanh (x) as an odd rational function of degree 13 over 6, with one division and
    // no exponential or branch. The coefficients are the single-precision minimax fit
    // published with Eigen's generic_fast_tanh_float (GenericPacketMathFunctions.h),
    // within 3e-8 of tanh on 0 ... 9 in exact arithmetic; the argument is held at +-9,
    // where the fit rounds to 1 as tanhf does.
    template <typename A>
    inline xsimd::batch<float, A> tanh (const xsimd::batch<float, A>& value) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        constexpr float limit = 9.0f;
        const auto x = xsimd::min (xsimd::max (value, Batch (-limit)), Batch (limit));
        const auto x2 = x * x;
        auto p = fused::fma (x2, Batch (-2.76076847742355e-16f), Batch (2.00018790482477e-13f));
        p = fused::fma (x2, p, Batch (-8.60467152213735e-11f));
        p = fused::fma (x2, p, Batch (5.12229709037114e-08f));
        p = fused::fma (x2, p, Batch (1.48572235717979e-05f));
        p = fused::fma (x2, p, Batch (6.37261928875436e-04f));
        p = fused::fma (x2, p, Batch (4.89352455891786e-03f));
        auto q = fused::fma (x2, Batch (1.19825839466702e-06f), Batch (1.18534705686654e-04f));
        q = fused::fma (x2, q, Batch (2.26843463243900e-03f));
        q = fused::fma (x2, q, Batch (4.89352518554385e-03f));
        return x * (p / q);
    }

    // e^x for x <= 88, from e^x = 2^n e^r with n the nearest integer to x / ln 2 and
    // |r| <= ln 2 / 2 (ln 2 in two parts, so that r is exact), e^r by the polynomial of
    // the Cephes library's expf (S. L. Moshier), within 2 units in the last place. Its
    // path is kept short: n is rounded by adding and taking away roundingShift, the
    // polynomial is evaluated in Estrin's scheme, and the range is handled beside it (e^x
    // below -87.3, where it leaves the normal floats, is 0).
    template <typename A>
    inline xsimd::batch<float, A> exp (const xsimd::batch<float, A>& x) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        using Ints = xsimd::batch<int32_t, A>;
        const Batch rounding (roundingShift);
        const auto shifted = fused::fma (x, Batch (log2e), rounding);
        const auto n = shifted - rounding;
        auto r = fused::fnma (n, Batch (0.693359375f), x);
        r = fused::fnma (n, Batch (-2.12194440e-4f), r);
        const auto r2 = r * r;
        const auto low = fused::fma (r, Batch (1.6666665459e-1f), Batch (5.0000001201e-1f));
        const auto middle = fused::fma (r, Batch (8.3334519073e-3f), Batch (4.1665795894e-2f));
        const auto high = fused::fma (r, Batch (1.9875691500e-4f), Batch (1.3981999507e-3f));
        const auto p = fused::fma (fused::fma (high, r2, middle), r2, low);
        const auto er = fused::fma (p, r2, r) + Batch (1.0f);

        // 2^n from the low bits of the rounded sum, n held in -127 ... 127 (2^-127 is 0
        // in exponent bits).
        const auto biased = xsimd::bitwise_cast<Ints> (shifted) - xsimd::bitwise_cast<Ints> (rounding) + Ints (127);
        const auto scale = xsimd::bitwise_cast<Batch> (xsimd::min (xsimd::max (biased, Ints (0)), Ints (254)) << 23);
        return xsimd::select (x < Batch (-87.3f), Batch (0.0f), er * scale);
    }

    // ln x for a normal x > 0, from x = 2^k m with m in [sqrt (1/2), sqrt (2)) and
    // ln m = f - f^2 / 2 + f^3 P (f), f = m - 1, by the polynomial of the Cephes
    // library's logf (S. L. Moshier); ln 2 in two parts, as there.
    template <typename A>
    inline xsimd::batch<float, A> log (const xsimd::batch<float, A>& x) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        using Ints = xsimd::batch<int32_t, A>;
        auto bits = xsimd::bitwise_cast<Ints> (x) + Ints (0x3f800000 - 0x3f3504f3);
        const auto k = xsimd::to_float ((bits >> 23) - Ints (0x7f));
        bits = (bits & Ints (0x007fffff)) + Ints (0x3f3504f3);
        const auto f = xsimd::bitwise_cast<Batch> (bits) - Batch (1.0f);
        const auto f2 = f * f;
        auto p = fused::fma (f, Batch (7.0376836292e-2f), Batch (-1.1514610310e-1f));
        p = fused::fma (p, f, Batch (1.1676998740e-1f));
        p = fused::fma (p, f, Batch (-1.2420140846e-1f));
        p = fused::fma (p, f, Batch (1.4249322787e-1f));
        p = fused::fma (p, f, Batch (-1.6668057665e-1f));
        p = fused::fma (p, f, Batch (2.0000714765e-1f));
        p = fused::fma (p, f, Batch (-2.4999993993e-1f));
        p = fused::fma (p, f, Batch (3.3333331174e-1f));
        auto y = fused::fma (k, Batch (-2.12194440e-4f), p * f * f2);
        y = fused::fnma (Batch (0.5f), f2, y);
        return fused::fma (k, Batch (0.693359375f), f + y);
    }

    // 2^t split as s 2^f: n an integer near t, s = 2^n from the exponent bits (0 for t
    // below -126, n held at most 127), f = t - n and 2^f = 1 + f P (f), P a polynomial
    // made for |f| <= 1/2 (Fit, below). n is the nearest integer to `near`, rounded by
    // adding and taking away 1.5 * 2^23 (`shifted` is near + 1.5 * 2^23, rounded): near
    // is t itself, or a value close to it known earlier, so that f is ready one step
    // after t. Then |f| may pass 1/2 by |t - near| (the Tube sag step's exponent moves by
    // at most 3e-4 of itself from one sample to the next at the audio circuits' rates,
    // 2e-3 at the calibration circuits' 24 kHz, and by less than 0.02 wherever 2^t is
    // neither negligible nor saturating the shaper). Callers fold s into what they
    // compute from 2^f, so that nothing after P waits for the exponent.
    template <typename A>
    struct PowerOfTwo
    {
        xsimd::batch<float, A> scale, fraction, polynomial;
    };

    // P of 2^f = 1 + f P (f), in Estrin's scheme.
    //  - CephesExp2: the polynomial of the Cephes library's exp2f (S. L. Moshier),
    //    degree 5, within 2e-9 (relative) for |f| <= 1/2; about twofold that at 0.51 and
    //    sixfold at 0.53, still far below a float's rounding.
    //  - ShortExp2: degree 3, one fused step shorter, for the Tube sag step, which waits
    //    on it at every sample. The minimax fit of the relative error of 1 + f P (f) to
    //    2^f on |f| <= 0.53 (the Remez exchange in double precision, made for this
    //    plug-in; coefficients rounded to float): within 4.9e-6 there, which keeps the
    //    Tube shaper it feeds within 4e-6 of the exact one.
    struct CephesExp2
    {
        template <typename A>
        static VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> polynomial (const xsimd::batch<float, A>& f,
                                                                          const xsimd::batch<float, A>& f2) noexcept
        {
            using Batch = xsimd::batch<float, A>;
            const auto low = fused::fma (f, Batch (2.402264791363012e-1f), Batch (6.931472028550421e-1f));
            const auto middle = fused::fma (f, Batch (9.618437357674640e-3f), Batch (5.550332471162809e-2f));
            const auto high = fused::fma (f, Batch (1.535336188319500e-4f), Batch (1.339887440266574e-3f));
            return fused::fma (fused::fma (high, f2, middle), f2, low);
        }
    };

    struct ShortExp2
    {
        template <typename A>
        static VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> polynomial (const xsimd::batch<float, A>& f,
                                                                          const xsimd::batch<float, A>& f2) noexcept
        {
            using Batch = xsimd::batch<float, A>;
            const auto low = fused::fma (f, Batch (2.402016021e-1f), Batch (6.931040690e-1f));
            const auto high = fused::fma (f, Batch (9.804973711e-3f), Batch (5.603977468e-2f));
            return fused::fma (high, f2, low);
        }
    };

    // The power of two from n's rounded sum `shifted` and the fraction f = t - n,
    // however the caller made f; s is 0 for n below -126, so it waits for nothing but n.
    template <typename Fit, typename A>
    VELMORANT_ALWAYS_INLINE PowerOfTwo<A> powerOfTwoSplit (const xsimd::batch<float, A>& shifted, const xsimd::batch<float, A>& f) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        using Ints = xsimd::batch<int32_t, A>;
        const auto biased = xsimd::bitwise_cast<Ints> (shifted) - xsimd::bitwise_cast<Ints> (Batch (roundingShift)) + Ints (127);
        const auto s = xsimd::bitwise_cast<Batch> (xsimd::min (xsimd::max (biased, Ints (0)), Ints (254)) << 23);
        return { s, f, Fit::polynomial (f, f * f) };
    }

    // The same with the degree-5 polynomial and s held at 0 for t itself below -126.
    template <typename A>
    VELMORANT_ALWAYS_INLINE PowerOfTwo<A> powerOfTwoNear (const xsimd::batch<float, A>& t, const xsimd::batch<float, A>& shifted) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        auto power = powerOfTwoSplit<CephesExp2> (shifted, t - (shifted - Batch (roundingShift)));
        power.scale = xsimd::select (t < Batch (-126.0f), Batch (0.0f), power.scale);
        return power;
    }

    // 2^t for t = p b, n the nearest integer to t (the rounding sum fused with the product,
    // so that it does not wait for it).
    template <typename A>
    VELMORANT_ALWAYS_INLINE PowerOfTwo<A> powerOfTwo (const xsimd::batch<float, A>& p, const xsimd::batch<float, A>& b) noexcept
    {
        return powerOfTwoNear (p * b, fused::fma (p, b, xsimd::batch<float, A> (roundingShift)));
    }

    // 2^(k u) for k u <= 127 (0 below -126), within 2 units in the last place.
    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> exp2Of (const xsimd::batch<float, A>& u, float k) noexcept
    {
        const auto power = powerOfTwo (u, xsimd::batch<float, A> (k));
        return fused::fma (power.scale * power.fraction, power.polynomial, power.scale);
    }

    // The two halves of riseOrTanhOfPowers below, from E' = 2^(k v) for u = v + c.
    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> riseHalf (const PowerOfTwo<A>& rising, const ShiftedInput& c, float rise,
                                                             float offset) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto riseScale = rising.scale * Batch (c.riseFactor);
        return fused::fnma (riseScale * rising.fraction, rising.polynomial, Batch (1.0f / rise + offset) - riseScale);
    }

    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> tanhHalf (const PowerOfTwo<A>& falling, const ShiftedInput& c, float scale,
                                                             float offset) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto fallScale = falling.scale * Batch (c.fallFactor);
        const auto weighted = fallScale * Batch (offset - scale);
        const auto numerator = fused::fma (weighted * falling.fraction, falling.polynomial, Batch (scale + offset) + weighted);
        const auto denominator = fused::fma (fallScale * falling.fraction, falling.polynomial, Batch (1.0f) + fallScale);
        return numerator / denominator;
    }

    // riseOrTanh of u = v + c (c a constant), both halves from one power of two each:
    // E = e^(-rise u) = 2^(k c) 2^(k v) with k = riseExponent for the upper half,
    // (1 - E) / rise, and k = fallExponent for the lower, where
    // tanh (u / scale) = (1 - E) / (1 + E). The constant factor 2^(k c) (made once, by
    // shiftedInput) goes into the scale of the power of two, and the halves are
    // rearranged so that each is one fused step after the polynomial (and the lower
    // half's division): with E = s + s f P,
    //   upper = (1 / rise + offset - s / rise) - (s / rise) f P
    //   lower = ((scale + offset) + (offset - scale) E) / (1 + E).
    // `power (k)` makes 2^(k v) for each k. The Tube circuit's sag envelope
    // waits for the result, and its lanes are few: the sign of u is known long before
    // either half, and it seldom changes from one call to the next, so a branch the
    // processor predicts runs only the half needed where every lane needs the same one,
    // and both side by side where they differ. With the Cephes polynomial, within 4e-7
    // of the two functions (a few units in the last place of the saturated values); the
    // sag step's short one adds its own 4.9e-6 of E.
    template <typename A, typename Power>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> riseOrTanhOfPowers (const xsimd::batch_bool<float, A>& positive, Power&& power,
                                                                       const ShiftedInput& c, float rise, float scale,
                                                                       float offset) noexcept
    {
        if (xsimd::all (positive))
            return riseHalf (power (riseExponent (rise)), c, rise, offset);

        if (xsimd::none (positive))
            return tanhHalf (power (fallExponent (scale)), c, scale, offset);

        return xsimd::select (positive, riseHalf (power (riseExponent (rise)), c, rise, offset),
                              tanhHalf (power (fallExponent (scale)), c, scale, offset));
    }

    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> riseOrTanh (const xsimd::batch<float, A>& u, float rise, float scale, float offset) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto power = [&u] (float k) VELMORANT_INLINE_LAMBDA { return powerOfTwo (u * Batch (k), Batch (1.0f)); };
        return riseOrTanhOfPowers (u >= Batch (0.0f), power, ShiftedInput { 0.0f, 1.0f / rise, 1.0f }, rise, scale, offset);
    }

    // x / (1 + a q), for a q that moves little from one call to the next, as a line in q:
    // with g' = `reciprocal`, carried from the call before (1 / (1 + a q) of the q then),
    // one Newton step g = g' (2 - (1 + a q) g') gives x g = x g' (2 - g') - a x g'^2 q =
    // start - slope q, whose relative error is the square of the divisor's relative
    // change since the call before (below 1e-7 for a change of 3e-4). start and slope do
    // not wait for q, so the quotient is one fused step after it; `near`, x g', is a
    // value close to the quotient known before q. The reciprocal carried on is g.
    template <typename A>
    struct QuotientLine
    {
        xsimd::batch<float, A> start, slope, near;

        xsimd::batch<float, A> at (const xsimd::batch<float, A>& q) const noexcept { return fused::fnma (slope, q, start); }
    };

    template <typename A>
    VELMORANT_ALWAYS_INLINE QuotientLine<A> divideByOnePlus (const xsimd::batch<float, A>& x, float a, const xsimd::batch<float, A>& q,
                                                             xsimd::batch<float, A>& reciprocal) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto g = reciprocal;
        const auto newton = Batch (2.0f) - g;
        const auto xg = x * g;
        const auto ag2 = (g * g) * Batch (a);
        reciprocal = fused::fnma (ag2, q, g * newton);
        return { xg * newton, x * ag2, xg };
    }

    // x / (1 + a q) + c, the reciprocal carried as divideByOnePlus carries it.
    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> divideByOnePlusAdd (const xsimd::batch<float, A>& x, float a,
                                                      const xsimd::batch<float, A>& q, xsimd::batch<float, A>& reciprocal,
                                                      const xsimd::batch<float, A>& c) noexcept
    {
        return divideByOnePlus (x, a, q, reciprocal).at (q) + c;
    }

    // riseOrTanh of x / (1 + a q) + c: each half's exponent k v = k start - k slope q
    // has its whole part n from k near, known before q, so that the power of two's
    // fraction, (k start - n) - k slope q, is one fused step after q, and its scale waits
    // for nothing but near; its polynomial is the short one (ShortExp2). The half is
    // chosen by the sign of near + c, which differs from the sign of u only where |u|
    // is below the divisor's relative change times |c| (4e-4 at most, at the calibration
    // circuits' 24 kHz): there the two halves, equal in value and slope at 0, differ by
    // 3/4 u^2, below 1.2e-7.
    template <typename A>
    VELMORANT_ALWAYS_INLINE xsimd::batch<float, A> riseOrTanhOfQuotient (const xsimd::batch<float, A>& x, float a,
                                                        const xsimd::batch<float, A>& q,
                                                        xsimd::batch<float, A>& reciprocal, const ShiftedInput& c, float rise,
                                                        float scale, float offset) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto line = divideByOnePlus (x, a, q, reciprocal);
        const auto power = [&] (float k) VELMORANT_INLINE_LAMBDA
        {
            const auto shifted = fused::fma (line.near, Batch (k), Batch (roundingShift));
            const auto n = shifted - Batch (roundingShift);
            return powerOfTwoSplit<ShortExp2> (shifted, fused::fnma (line.slope * Batch (k), q, fused::fms (line.start, Batch (k), n)));
        };
        return riseOrTanhOfPowers (line.near >= Batch (-c.c), power, c, rise, scale, offset);
    }

    // a <= b ? atMost : above, for a and b >= 0 (not NaN): lanes compare the bits as
    // integers, which order non-negative floats alike and answer in one cycle.
    template <typename A>
    inline xsimd::batch<float, A> selectAtMost (const xsimd::batch<float, A>& a, const xsimd::batch<float, A>& b,
                                                const xsimd::batch<float, A>& atMost,
                                                const xsimd::batch<float, A>& above) noexcept
    {
        using Ints = xsimd::batch<int32_t, A>;
        const auto bits = [] (const xsimd::batch<float, A>& x) { return xsimd::bitwise_cast<Ints> (x); };
        return xsimd::bitwise_cast<xsimd::batch<float, A>> (xsimd::select (bits (a) > bits (b), bits (above), bits (atMost)));
    }

    // a * b + c, fused (one rounding) where it shortens a loop that waits on it.
    template <typename A>
    inline xsimd::batch<float, A> multiplyAdd (const xsimd::batch<float, A>& a, const xsimd::batch<float, A>& b,
                                               const xsimd::batch<float, A>& c) noexcept
    {
        return fused::fma (a, b, c);
    }

    // x / c for a constant c, as a product with the reciprocal: within about one unit
    // in the last place of the quotient, and many times faster than a division.
    template <typename A>
    inline xsimd::batch<float, A> divideByConstant (const xsimd::batch<float, A>& x, float c) noexcept
    {
        return x * xsimd::batch<float, A> (1.0f / c);
    }


    //==============================================================================
    // Both channels of a stereo signal side by side, in lanes 0 and 1 of a batch of
    // the target's baseline instruction set (SSE2 on x86-64, NEON on ARM64).
    using Stereo = xsimd::batch<float, xsimd::default_arch>;

    inline Stereo stereo (float left, float right) noexcept
    {
        // Built in registers where the batch has four lanes (SSE2, NEON); a vector load
        // of two scalar stores would stall the loops that take a pair per sample.
        if constexpr (Stereo::size == 4)
        {
            return Stereo { left, right, 0.0f, 0.0f };
        }
        else
        {
            alignas (64) float values[Stereo::size] { left, right };
            return Stereo::load_aligned (values);
        }
    }

    inline void unstereo (Stereo value, float& left, float& right) noexcept
    {
        left = value.get (0);
        right = value.get (1);
    }

    //==============================================================================
    // Powers of the fuzz circuits' soft knee. For a plain float they are powf; for a
    // batch, identities evaluated with xsimd's functions: x^2.5 within 3 units in the
    // last place of powf, x^0.4 within 32 up to 1e12 (a relative error near 1e-6;
    // the tests sweep both).

    // x^2.5 for x >= 0: x * x * sqrt (x).
    inline float powTwoAndAHalf (float x) noexcept { return std::pow (x, 2.5f); }

    template <typename A>
    inline xsimd::batch<float, A> powTwoAndAHalf (const xsimd::batch<float, A>& x) noexcept
    {
        return x * x * xsimd::sqrt (x);
    }

    // x^0.4f for x >= 1 (0.4f is 0.4000000059604645): e^(0.4f ln x).
    inline float powFourTenths (float x) noexcept { return std::pow (x, 0.4f); }

    template <typename A>
    inline xsimd::batch<float, A> powFourTenths (const xsimd::batch<float, A>& x) noexcept
    {
        return exp (xsimd::batch<float, A> (0.4f) * log (x));
    }
}
}
