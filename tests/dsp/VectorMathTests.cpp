#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace
{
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

    // Distance of two floats in units in the last place.
    std::int64_t ulpDistance (float a, float b)
    {
        return std::llabs (ordered (a) - ordered (b));
    }

    struct SweepResult
    {
        std::int64_t worstUlps = 0;
        float worstArgument = 0.0f;
        std::int64_t count = 0;
    };

    // Every `stride`-th float from lo up to hi, four at a time, against the C library.
    SweepResult sweep (float lo, float hi, int stride, const std::function<Float4 (Float4)>& fast,
                       const std::function<float (float)>& reference)
    {
        SweepResult result;
        float arguments[4], values[4];
        const auto last = ordered (hi);

        for (auto k = ordered (lo); k < last;)
        {
            for (auto& argument : arguments)
            {
                argument = fromOrdered (std::min (k, last - 1));
                k += stride;
            }

            fast (Float4::load (arguments)).store (values);

            for (int lane = 0; lane < 4; ++lane)
            {
                const auto distance = ulpDistance (values[lane], reference (arguments[lane]));

                if (distance > result.worstUlps)
                {
                    result.worstUlps = distance;
                    result.worstArgument = arguments[lane];
                }
            }

            result.count += 4;
        }

        return result;
    }

    // Hyperbolic tangent rounded once from double precision: the plug-in's scalar tanh.
    float correctlyRoundedTanh (float x)
    {
        return (float) std::tanh ((double) x);
    }
}

// Dense sweeps over the arguments the fuzz circuits give each function (every float
// in a stride of a few dozen, tens of millions of values per function): each fast
// function stays within 2 units in the last place of the C library's.
TEST (VectorMath, StaysWithinTwoUlpsOfTheLibraryOverTheRangesUsed)
{
    struct Case
    {
        const char* name;
        float lo, hi;
        int stride;
        std::function<Float4 (Float4)> fast;
        std::function<float (float)> reference;
        std::int64_t allowedUlps;
    };

    const Case cases[] {
        // Germanium and Tube shapers: tanh of anything from deep negative to deep positive.
        { "tanh vs tanhf", -20.0f, 20.0f, 61, [] (Float4 x) { return VectorMath::tanh (x); },
          [] (float x) { return std::tanh (x); }, 2 },
        { "tanh vs rounded double tanh", -20.0f, 20.0f, 61, [] (Float4 x) { return VectorMath::tanh (x); },
          correctlyRoundedTanh, 1 },
        // Tube's rising half: e^(-1.5 u) for u >= 0.
        { "exp", -87.0f, 0.0f, 29, [] (Float4 x) { return VectorMath::exp (x); },
          [] (float x) { return std::exp (x); }, 1 },
        // Silicon knee: |v|^2.5 and (1 + |v|^2.5)^0.4 for every |v| the circuit can reach.
        { "pow 2.5", 0.0f, 16384.0f, 31, [] (Float4 x) { return VectorMath::powTwoAndAHalf (x); },
          [] (float x) { return std::pow (x, 2.5f); }, 1 },
        { "pow 0.4", 1.0f, 1.8e19f, 11, [] (Float4 x) { return VectorMath::powFourTenths (x); },
          [] (float x) { return std::pow (x, 0.4f); }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto result = sweep (c.lo, c.hi, c.stride, c.fast, c.reference);
        SCOPED_TRACE (testing::Message() << c.name << ": " << result.worstUlps << " ulp at " << result.worstArgument
                                         << " over " << result.count << " arguments");
        EXPECT_GT (result.count, 20000000);
        EXPECT_LE (result.worstUlps, c.allowedUlps);
    }
}

// The edges: zero and tiny values pass, saturation is exact, and the clamped arguments
// give the limits rather than infinities or NaNs.
TEST (VectorMath, EdgesOfTheRanges)
{
    const auto lanes = [] (Float4 v) { return std::array<float, 4> { v.lane (0), v.lane (1), v.lane (2), v.lane (3) }; };

    float in[4] { 0.0f, 1.0e-30f, 1000.0f, -1000.0f };
    const auto t = lanes (VectorMath::tanh (Float4::load (in)));
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_EQ (t[1], 1.0e-30f);
    EXPECT_EQ (t[2], 1.0f);
    EXPECT_EQ (t[3], -1.0f);

    float expIn[4] { 0.0f, -1000.0f, -87.0f, -1.0f };
    const auto e = lanes (VectorMath::exp (Float4::load (expIn)));
    EXPECT_EQ (e[0], 1.0f);
    EXPECT_GE (e[1], 0.0f);
    EXPECT_LT (e[1], 1.0e-37f);
    EXPECT_FLOAT_EQ (e[3], std::exp (-1.0f));

    float powIn[4] { 1.0f, 2.0f, 1.0e9f, 32.0f };
    const auto p = lanes (VectorMath::powFourTenths (Float4::load (powIn)));
    EXPECT_EQ (p[0], 1.0f);
    EXPECT_EQ (p[3], std::pow (32.0f, 0.4f));
}
