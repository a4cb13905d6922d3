#pragma once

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

// The arithmetic the signal-processing templates are written in, for one float or
// for a SIMD batch of them (xsimd::batch). Code written with
// these functions runs unchanged on a plain float, where it is the reference
// arithmetic with the C library's functions (tanhf, expf, powf), and on a batch,
// where every lane computes the same expression with vector versions of those
// functions.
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

    // e^a where the condition holds, tanh (b) where it does not (b >= 0 there); only
    // the one needed is evaluated.
    inline float expOrTanh (bool condition, float a, float b) noexcept { return condition ? std::exp (a) : std::tanh (b); }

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

    template <typename T, typename A>
    inline xsimd::batch<T, A> max (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
    {
        return xsimd::select (a < b, b, a);
    }

    template <typename A>
    inline xsimd::batch<float, A> tanh (const xsimd::batch<float, A>& x) noexcept { return xsimd::tanh (x); }

    // e^a where the condition holds, tanh (b) where it does not (b >= 0 there; what a
    // or b holds in the other lanes does not matter), from one exponential for both: E = e^a, or E = e^(-2 b) and tanh (b) = (1 - E) / (1 + E).
    // A batch would otherwise evaluate both functions in every lane, and the Tube
    // circuit's sag envelope waits for the result; within about 1e-7 of them.
    template <typename A>
    inline xsimd::batch<float, A> expOrTanh (const xsimd::batch_bool<float, A>& condition, const xsimd::batch<float, A>& a,
                                             const xsimd::batch<float, A>& b) noexcept
    {
        using Batch = xsimd::batch<float, A>;
        const auto e = xsimd::exp (xsimd::select (condition, a, Batch (-2.0f) * b));
        return xsimd::select (condition, e, (Batch (1.0f) - e) / (Batch (1.0f) + e));
    }

    // x / c for a constant c, as a product with the reciprocal: within about one unit
    // in the last place of the quotient, and many times faster than a division.
    template <typename A>
    inline xsimd::batch<float, A> divideByConstant (const xsimd::batch<float, A>& x, float c) noexcept
    {
        return x * xsimd::batch<float, A> (1.0f / c);
    }

    template <typename A>
    inline xsimd::batch<float, A> exp (const xsimd::batch<float, A>& x) noexcept { return xsimd::exp (x); }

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

    // x^0.4f for x >= 1 (0.4f is 0.4000000059604645): exp2 (0.4f * log2 x).
    inline float powFourTenths (float x) noexcept { return std::pow (x, 0.4f); }

    template <typename A>
    inline xsimd::batch<float, A> powFourTenths (const xsimd::batch<float, A>& x) noexcept
    {
        return xsimd::exp2 (0.4f * xsimd::log2 (x));
    }
}
}
