#pragma once

#include <xsimd/xsimd.hpp>

#include <type_traits>

#if defined(__AVX512F__)
 #include <immintrin.h>
#endif

// Fused multiply-adds on batches, each with one rounding: a * b + c, c - a * b and
// a * b - c. They are xsimd's, except on AVX-512: the xsimd of Debian 12 has no
// AVX-512 kernels for them and falls back to a product and a sum rounded apart, so the
// AVX-512 lanes take the instructions themselves. Internal linkage, as in Lanes.h:
// each instruction set compiles its own copy.
namespace fused
{
namespace
{
    template <typename T, typename A>
    inline xsimd::batch<T, A> fma (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b,
                                   const xsimd::batch<T, A>& c) noexcept
    {
       #if defined(__AVX512F__)
        if constexpr (std::is_base_of_v<xsimd::avx512f, A>)
        {
            if constexpr (std::is_same_v<T, float>)
                return _mm512_fmadd_ps (a, b, c);
            else
                return _mm512_fmadd_pd (a, b, c);
        }
        else
       #endif
        {
            return xsimd::fma (a, b, c);
        }
    }

    template <typename T, typename A>
    inline xsimd::batch<T, A> fnma (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b,
                                    const xsimd::batch<T, A>& c) noexcept
    {
       #if defined(__AVX512F__)
        if constexpr (std::is_base_of_v<xsimd::avx512f, A>)
        {
            if constexpr (std::is_same_v<T, float>)
                return _mm512_fnmadd_ps (a, b, c);
            else
                return _mm512_fnmadd_pd (a, b, c);
        }
        else
       #endif
        {
            return xsimd::fnma (a, b, c);
        }
    }

    template <typename T, typename A>
    inline xsimd::batch<T, A> fms (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b,
                                   const xsimd::batch<T, A>& c) noexcept
    {
       #if defined(__AVX512F__)
        if constexpr (std::is_base_of_v<xsimd::avx512f, A>)
        {
            if constexpr (std::is_same_v<T, float>)
                return _mm512_fmsub_ps (a, b, c);
            else
                return _mm512_fmsub_pd (a, b, c);
        }
        else
       #endif
        {
            return xsimd::fms (a, b, c);
        }
    }
}
}
