#pragma once

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The arithmetic the signal-processing templates are written in, for one value
// (float or double) or for a SIMD batch of them (xsimd::batch). Code written with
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
    template <typename V>
    struct Traits
    {
        using Scalar = V;
        static constexpr int size = 1;
    };

    template <typename T, typename A>
    struct Traits<xsimd::batch<T, A>>
    {
        using Scalar = T;
        static constexpr int size = (int) xsimd::batch<T, A>::size;
    };

    // Lanes of V: 1 for a plain value.
    template <typename V>
    constexpr int width = Traits<V>::size;

    //==============================================================================
    // Plain values.
    inline float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
    inline double select (bool condition, double a, double b) noexcept { return condition ? a : b; }
    inline float abs (float x) noexcept { return std::abs (x); }
    inline double abs (double x) noexcept { return std::abs (x); }
    inline float min (float a, float b) noexcept { return b < a ? b : a; }
    inline float max (float a, float b) noexcept { return a < b ? b : a; }
    inline float sqrt (float x) noexcept { return std::sqrt (x); }
    inline float tanh (float x) noexcept { return std::tanh (x); }
    inline float exp (float x) noexcept { return std::exp (x); }

    inline void store (float* p, float value) noexcept { *p = value; }
    inline void store (double* p, double value) noexcept { *p = value; }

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
    inline xsimd::batch<T, A> min (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
    {
        return xsimd::select (b < a, b, a);
    }

    template <typename T, typename A>
    inline xsimd::batch<T, A> max (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
    {
        return xsimd::select (a < b, b, a);
    }

    template <typename T, typename A>
    inline xsimd::batch<T, A> sqrt (const xsimd::batch<T, A>& x) noexcept { return xsimd::sqrt (x); }

    template <typename A>
    inline xsimd::batch<float, A> tanh (const xsimd::batch<float, A>& x) noexcept { return xsimd::tanh (x); }

    template <typename A>
    inline xsimd::batch<float, A> exp (const xsimd::batch<float, A>& x) noexcept { return xsimd::exp (x); }

    template <typename V>
    inline V load (const typename Traits<V>::Scalar* p) noexcept
    {
        if constexpr (width<V> == 1)
            return *p;
        else
            return V::load_unaligned (p);
    }

    template <typename T, typename A>
    inline void store (T* p, const xsimd::batch<T, A>& value) noexcept { value.store_unaligned (p); }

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
