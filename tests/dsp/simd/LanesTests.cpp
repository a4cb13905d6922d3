#include "dsp/simd/Lanes.h"
#include "dsp/simd/SimdKernels.h"

#if VELMORANT_TEST_AVX512_PROBE
 #include "FusedAvx512Probe.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace
{
    using Batch = xsimd::batch<float, xsimd::default_arch>;

    // Floats in order as integers: neighbouring floats are neighbouring integers.
    std::int64_t ordered (float f)
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits < 0 ? -(std::int64_t) (bits & 0x7fffffff) : (std::int64_t) bits;
    }

    float fromOrdered (std::int64_t k)
    {
        const auto bits = k < 0 ? (std::int32_t) ((-k) | 0x80000000ll) : (std::int32_t) k;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    struct MathCase
    {
        const char* name;
        float lo, hi;               // the arguments the fuzz circuits give the function
        std::int64_t maxUlps;
        std::function<Batch (Batch)> lanes;
        std::function<float (float)> library;
    };
}

// Every thousandth float or so over the ranges the circuits use: the batch versions
// stay close to the C library's functions, which the scalar arithmetic calls. tanh is
// a rational fit, rounded in single precision a few units in the last place away
// near +-1 (3e-7). x^0.4 goes through log and exp in single precision: its error
// grows with the logarithm, to about 20 units in the last place for the largest knee
// inputs the circuits see (about 1e10), a relative error near 1e-6 of a saturated value.
TEST (Lanes, BatchMathFollowsTheCLibraryOverTheRangesUsed)
{
    const MathCase cases[] {
        { "tanh", -60.0f, 60.0f, 6, [] (Batch x) { return lanes::tanh (x); }, [] (float x) { return tanhf (x); } },
        { "exp", -80.0f, 0.0f, 2, [] (Batch x) { return lanes::exp (x); }, [] (float x) { return expf (x); } },
        { "log", 1.0f, 1.0e12f, 2, [] (Batch x) { return lanes::log (x); }, [] (float x) { return logf (x); } },
        { "exp2", -126.0f, 0.0f, 2, [] (Batch x) { return lanes::exp2Of (x, 1.0f); }, [] (float x) { return exp2f (x); } },
        { "x^2.5", 0.0f, 3.0e7f, 3, [] (Batch x) { return lanes::powTwoAndAHalf (x); }, [] (float x) { return powf (x, 2.5f); } },
        { "x^0.4", 1.0f, 1.0e12f, 32, [] (Batch x) { return lanes::powFourTenths (x); }, [] (float x) { return powf (x, 0.4f); } },
    };

    for (const auto& c : cases)
    {
        std::int64_t worst = 0;
        float worstArgument = 0.0f;
        alignas (64) float arguments[Batch::size], values[Batch::size];
        const auto last = ordered (c.hi);

        for (auto k = ordered (c.lo); k < last;)
        {
            for (auto& argument : arguments)
            {
                argument = fromOrdered (std::min (k, last));
                k += 997;
            }

            c.lanes (Batch::load_aligned (arguments)).store_aligned (values);

            for (size_t lane = 0; lane < Batch::size; ++lane)
            {
                const auto distance = std::llabs (ordered (values[lane]) - ordered (c.library (arguments[lane])));

                if (distance > worst)
                {
                    worst = distance;
                    worstArgument = arguments[lane];
                }
            }
        }

        EXPECT_LE (worst, c.maxUlps) << c.name << " at " << worstArgument;
        RecordProperty (std::string ("worstUlps_") + c.name, std::to_string (worst));
    }

    // The shapers meet these values exactly: the ends of the ranges and zero.
    EXPECT_EQ (lanes::tanh (Batch (0.0f)).get (0), 0.0f);
    EXPECT_EQ (lanes::tanh (Batch (-1.0e4f)).get (0), -1.0f);
    EXPECT_EQ (lanes::exp (Batch (0.0f)).get (0), 1.0f);
    EXPECT_EQ (lanes::exp2Of (Batch (0.0f), 1.0f).get (0), 1.0f);
    EXPECT_EQ (lanes::exp2Of (Batch (-500.0f), 1.0f).get (0), 0.0f);

    EXPECT_EQ (lanes::powTwoAndAHalf (Batch (0.0f)).get (0), 0.0f);
    EXPECT_EQ (lanes::powFourTenths (Batch (1.0f)).get (0), 1.0f);
}

// The Tube shaper's two halves from one power of two in lanes, against the plain-float
// expf and tanhf halves: near zero both are 1 minus a number close to 1, so they are
// compared in absolute terms, within a few units in the last place of the largest
// values (1.4 plus the offset).
TEST (Lanes, TubeShaperHalvesFromOnePowerOfTwo)
{
    const auto shaper = [] (auto u) { return lanes::riseOrTanh (u, 1.5f, -1.4f, 0.25f); };
    float worst = 0.0f, worstArgument = 0.0f;
    alignas (64) float arguments[Batch::size], values[Batch::size];

    for (int k = -600000; k < 600000; k += (int) Batch::size)
    {
        for (size_t lane = 0; lane < Batch::size; ++lane)
            arguments[lane] = 1.0e-4f * (float) (k + (int) lane);

        shaper (Batch::load_aligned (arguments)).store_aligned (values);

        for (size_t lane = 0; lane < Batch::size; ++lane)
        {
            const auto error = std::abs (values[lane] - shaper (arguments[lane]));

            if (error > worst)
            {
                worst = error;
                worstArgument = arguments[lane];
            }
        }
    }

    EXPECT_LE (worst, 4.0e-7f) << "at " << worstArgument;

    // Zero, and both ends, where the halves saturate at 1 / 1.5 and -1.4 (plus the offset).
    EXPECT_EQ (shaper (Batch (0.0f)).get (0), 0.25f);
    EXPECT_NEAR (shaper (Batch (1.0e6f)).get (0), 0.25f + 1.0f / 1.5f, 1.0e-7f);
    EXPECT_NEAR (shaper (Batch (-1.0e6f)).get (0), 0.25f - 1.4f, 1.0e-7f);
    EXPECT_EQ (lanes::exp2Of (Batch (-500.0f), 1.0f).get (0), 0.0f);
}

// Both polynomials of the power of two's fraction, 1 + f P (f) against 2^f in double
// precision over the range each is made for (the short one's reaches the few hundredths
// past 1/2 that a power taken near its exponent needs). The short fit is also held to
// come no closer than its minimax error allows: a wrong coefficient moves it either way.
TEST (Lanes, PowerOfTwoPolynomials)
{
    const auto worstRelative = [] (double range, auto&& polynomial)
    {
        double worst = 0.0;

        for (int k = -100000; k <= 100000; ++k)
        {
            const auto f = (float) (range * k / 100000.0);
            const auto power = 1.0 + (double) f * (double) polynomial (Batch (f), Batch (f * f)).get (0);
            worst = std::max (worst, std::abs (power / std::exp2 ((double) f) - 1.0));
        }

        return worst;
    };

    EXPECT_LE (worstRelative (0.5, [] (Batch f, Batch f2) { return lanes::CephesExp2::polynomial (f, f2); }), 6.0e-8);

    const auto shortWorst = worstRelative (0.53, [] (Batch f, Batch f2) { return lanes::ShortExp2::polynomial (f, f2); });
    EXPECT_LE (shortWorst, 5.0e-6);
    EXPECT_GE (shortWorst, 4.0e-6);
}

// A quotient whose divisor drifts as the Tube sag gain's does, 1 + 0.6 q with q an
// envelope rising towards 1.3 at its fastest (20 ms) and falling back: lanes carry the
// reciprocal from call to call and refine it by one Newton step, so their error is
// the square of the divisor's step, largest at the lowest rate the circuits run at.
TEST (Lanes, DriftingQuotientFollowsTheDivision)
{
    struct Case { double rate; double maxRelative; };

    for (const auto c : { Case { 192000.0, 3.0e-7 }, Case { 24000.0, 4.0e-6 }, Case { 8000.0, 4.0e-5 } })
    {
        const auto attack = std::exp (-1.0 / (0.02 * c.rate));
        const auto release = std::exp (-1.0 / (0.25 * c.rate));
        double q = 0.0, worst = 0.0;
        float scalarReciprocal = 0.0f;
        auto reciprocal = Batch (1.0f);   // 1 / (1 + 0.6 * 0), the seed

        for (int i = 0; i < (int) c.rate; ++i)
        {
            const auto target = i < (int) c.rate / 2 ? 1.3 : 0.0;
            q = target > q ? target + (q - target) * attack : target + (q - target) * release;
            const auto d = 1.0 + 0.6 * (double) (float) q;
            const auto x = 0.5f + 1.0e-5f * (float) (i % 1000);
            const auto lanesValue = lanes::divideByOnePlusAdd (Batch (x), 0.6f, Batch ((float) q), reciprocal, Batch (-0.2f)).get (0);
            const auto exact = (double) x / d - 0.2;
            worst = std::max (worst, std::abs (lanesValue - exact) * d / (double) x);   // relative to the quotient
            EXPECT_EQ (lanes::divideByOnePlusAdd (x, 0.6f, (float) q, scalarReciprocal, -0.2f),
                       x * (1.0f / (0.6f * (float) q + 1.0f)) - 0.2f);
        }

        EXPECT_LE (worst, c.maxRelative) << "at " << c.rate << " Hz";
        EXPECT_GT (worst, 0.0);
    }
}

// The Tube sag loop's shaper of a drifting quotient, riseOrTanh of x / (1 + 0.6 q) - 0.2,
// against the exact value in double precision. Neighbouring lanes take inputs of
// opposite signs half of the time, so that batches with both halves, with the upper
// half alone and with the lower half alone all occur; the reciprocal carried from
// call to call adds its own error, the square of the divisor's step, and the short
// polynomial of the power of two its own, within 4.9e-6 of the power.
TEST (Lanes, TubeShaperOfADriftingQuotient)
{
    constexpr float depth = 0.6f, c = -0.2f, rise = 1.5f, scale = -1.4f, offset = 0.2f;
    const auto input = lanes::shiftedInput (c, rise, scale);
    const auto exact = [&] (double u)
    {
        return (u >= 0.0 ? (1.0 - std::exp (-(double) rise * u)) / rise : scale * std::tanh (u / scale)) + offset;
    };

    struct Case { double rate; double maxError; };

    for (const auto rateCase : { Case { 192000.0, 4.0e-6 }, Case { 24000.0, 4.0e-6 } })
    {
        const auto attack = std::exp (-1.0 / (0.02 * rateCase.rate));
        const auto release = std::exp (-1.0 / (0.25 * rateCase.rate));
        double q = 0.0, worst = 0.0;
        auto reciprocal = Batch (1.0f);
        int mixed = 0, upperOnly = 0, lowerOnly = 0;
        alignas (64) float xs[Batch::size], values[Batch::size];

        for (int i = 0; i < (int) rateCase.rate; ++i)
        {
            const auto target = i < (int) rateCase.rate / 2 ? 1.3 : 0.0;
            q = target > q ? target + (q - target) * attack : target + (q - target) * release;
            const auto d = 1.0 + depth * (double) (float) q;
            const auto wave = (float) (4.0 * std::sin (2.0 * M_PI * 110.0 * i / rateCase.rate));
            int positive = 0;

            for (size_t lane = 0; lane < Batch::size; ++lane)
            {
                xs[lane] = (lane % 2 == 1 && (i / 500) % 2 == 1) ? -wave : wave * (1.0f + 0.1f * (float) lane);
                positive += (double) xs[lane] / d + c >= 0.0 ? 1 : 0;
            }

            (positive == (int) Batch::size ? upperOnly : positive == 0 ? lowerOnly : mixed)++;
            lanes::riseOrTanhOfQuotient (Batch::load_aligned (xs), depth, Batch ((float) q), reciprocal, input, rise, scale, offset)
                .store_aligned (values);

            for (size_t lane = 0; lane < Batch::size; ++lane)
                worst = std::max (worst, std::abs (values[lane] - exact ((double) xs[lane] / d + c)));
        }

        EXPECT_LE (worst, rateCase.maxError) << "at " << rateCase.rate << " Hz";
        EXPECT_GT (mixed, 1000);
        EXPECT_GT (upperOnly, 1000);
        EXPECT_GT (lowerOnly, 1000);
    }
}

// The fused steps round once on AVX-512 lanes too, where the SIMD library would round
// the product and the sum apart. (1 + e)^2 = (1 + 2e) + e^2 holds e^2 below the last
// place of 1 + 2e: taking 1 + 2e away leaves e^2 from a fused step and 0 from a
// product rounded first.
TEST (Lanes, Avx512StepsAreFused)
{
   #if VELMORANT_TEST_AVX512_PROBE
    if (! SimdKernels::isAvailable (SimdKernels::Level::avx512))
        GTEST_SKIP() << "this processor has no AVX-512";

    using namespace FusedAvx512Probe;
    const auto a = 1.0f + 0x1p-12f, ab = 1.0f + 0x1p-11f;
    EXPECT_EQ (multiplyAdd (a, a, -ab), 0x1p-24f);
    EXPECT_EQ (multiplySubtract (a, a, ab), 0x1p-24f);
    EXPECT_EQ (negatedMultiplyAdd (a, a, ab), -0x1p-24f);

    const auto d = 1.0 + 0x1p-27, dd = 1.0 + 0x1p-26;
    EXPECT_EQ (multiplyAdd (d, d, -dd), 0x1p-54);
    EXPECT_EQ (multiplySubtract (d, d, dd), 0x1p-54);
    EXPECT_EQ (negatedMultiplyAdd (d, d, dd), -0x1p-54);
   #else
    GTEST_SKIP() << "this build has no AVX-512 kernels";
   #endif
}
