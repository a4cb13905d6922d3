/*
 * Gives the vector code one set of value types over three backends, picked once by the
 * preprocessor. Arithmetic and bitwise functions act on whole registers; comparisons give a Mask4,
 * which select turns into a choice per lane, so that code without branches can follow scalar
 * conditions. roundNearest, exp2Integer and splitExponent work on the float format itself and are
 * the pieces from which exponentials and logarithms can be built. Where float precision is too
 * little, a Float4 is widened through lowHalf and highHalf, worked on as two Double2 values and
 * narrowed by join.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 // One of the three macros is defined as 1; the other two stay undefined and count as 0 in the #if
 // tests below.
 #define VELMORANT_FLOAT4_SSE2 1
 #include <emmintrin.h>
#elif defined (__ARM_NEON) || defined (__ARM_NEON__) || defined (_M_ARM64)
 #define VELMORANT_FLOAT4_NEON 1
 #include <arm_neon.h>
#else
 #define VELMORANT_FLOAT4_SCALAR 1
#endif

// Four floats processed side by side: SSE2 on any x86-64, NEON on ARM64, plain
// scalar code elsewhere. Every operation rounds each lane exactly as the same
// scalar float operation would, so code written with Float4 gives, lane by lane,
// the results of the scalar code it transcribes.
struct Float4
{
   #if VELMORANT_FLOAT4_SSE2
    using Native = __m128;
    using NativeInt = __m128i;
   #elif VELMORANT_FLOAT4_NEON
    using Native = float32x4_t;
    using NativeInt = int32x4_t;
   #else
    // The array sits in a struct because a plain array can be neither returned nor assigned by
    // value.
    struct Native { float v[4]; };
    struct NativeInt { std::int32_t v[4]; };
   #endif

    Native v;

    // A plain declaration leaves the lanes indeterminate, so they have to be assigned before they
    // are read.
    Float4() noexcept = default;
    // Implicit on purpose of use: the functions below return a raw register and rely on this
    // conversion.
    Float4 (Native n) noexcept : v (n) {}

    static Float4 broadcast (float x) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_set1_ps (x);
       #elif VELMORANT_FLOAT4_NEON
        return vdupq_n_f32 (x);
       #else
        // The outer braces are for the struct, the inner ones for its array.
        return Native { { x, x, x, x } };
       #endif
    }

    // (a, b, 0, 0), built in registers.
    static Float4 fromPair (float a, float b) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_setr_ps (a, b, 0.0f, 0.0f);
       #elif VELMORANT_FLOAT4_NEON
        // The inner call puts a into lane 0 of a zeroed register, the outer one puts b into lane
        // 1.
        return vsetq_lane_f32 (b, vsetq_lane_f32 (a, vdupq_n_f32 (0.0f), 0), 1);
       #else
        return Native { { a, b, 0.0f, 0.0f } };
       #endif
    }

    // Reads four consecutive floats, p[0] into lane 0. The pointer needs no 16-byte alignment, but
    // all four values must be readable.
    static Float4 load (const float* p) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_loadu_ps (p);
       #elif VELMORANT_FLOAT4_NEON
        return vld1q_f32 (p);
       #else
        Native n;
        std::memcpy (n.v, p, sizeof (n.v));
        return n;
       #endif
    }

    // Writes all four lanes, so the target needs room for four floats even when fewer of them
    // matter.
    void store (float* p) const noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        _mm_storeu_ps (p, v);
       #elif VELMORANT_FLOAT4_NEON
        vst1q_f32 (p, v);
       #else
        std::memcpy (p, v.v, sizeof (v.v));
       #endif
    }

    // The index must be 0 ... 3 and is not checked. The whole register goes through memory for one
    // value, which makes this a poor fit for inner loops.
    float lane (int index) const noexcept
    {
        float values[4];
        store (values);
        return values[index];
    }
};

// A lane mask: all bits set where a comparison held.
struct Mask4
{
    // Kept as a Float4 so that the bitwise functions accept it. A lane with all bits set is a NaN
    // when read as a number, so masks belong in bitwise operations and not in arithmetic.
    Float4 bits;
};

namespace SimdDetail
{
   #if VELMORANT_FLOAT4_SCALAR
    // Applies fn to each pair of lanes. Functions of one argument pass the same value twice and
    // ignore the second.
    template <typename Fn>
    inline Float4 map (Float4 a, Float4 b, Fn fn) noexcept
    {
        Float4::Native r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = fn (a.v.v[i], b.v.v[i]);
        return r;
    }

    inline float bitsOf (bool condition) noexcept
    {
        // The pattern is copied with memcpy, because reading an integer through a float pointer
        // would break the aliasing rules.
        const std::uint32_t bits = condition ? 0xffffffffu : 0u;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    inline std::uint32_t toBits (float f) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }
   #endif
}

inline Float4 operator+ (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_add_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vaddq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x + y; });
   #endif
}

inline Float4 operator- (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_sub_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vsubq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x - y; });
   #endif
}

inline Float4 operator* (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_mul_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vmulq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x * y; });
   #endif
}

inline Float4 operator/ (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_div_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vdivq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x / y; });
   #endif
}

// The mixed forms broadcast the plain value and then use the lane operators, so a constant costs
// one broadcast for each use.
inline Float4 operator+ (Float4 a, float b) noexcept { return a + Float4::broadcast (b); }
inline Float4 operator- (Float4 a, float b) noexcept { return a - Float4::broadcast (b); }
inline Float4 operator* (Float4 a, float b) noexcept { return a * Float4::broadcast (b); }
inline Float4 operator/ (Float4 a, float b) noexcept { return a / Float4::broadcast (b); }
inline Float4 operator+ (float a, Float4 b) noexcept { return Float4::broadcast (a) + b; }
inline Float4 operator- (float a, Float4 b) noexcept { return Float4::broadcast (a) - b; }
inline Float4 operator* (float a, Float4 b) noexcept { return Float4::broadcast (a) * b; }
inline Float4 operator/ (float a, Float4 b) noexcept { return Float4::broadcast (a) / b; }

inline Float4 sqrt (Float4 a) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_sqrt_ps (a.v);
   #elif VELMORANT_FLOAT4_NEON
    return vsqrtq_f32 (a.v);
   #else
    return SimdDetail::map (a, a, [] (float x, float) { return std::sqrt (x); });
   #endif
}

// Bitwise operations on the lanes' bit patterns.
inline Float4 bitAnd (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_and_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (a.v), vreinterpretq_u32_f32 (b.v)));
   #else
    return SimdDetail::map (a, b, [] (float x, float y)
                            { return SimdDetail::fromBits (SimdDetail::toBits (x) & SimdDetail::toBits (y)); });
   #endif
}

inline Float4 bitAndNot (Float4 a, Float4 b) noexcept   // a & ~b
{
   #if VELMORANT_FLOAT4_SSE2
    // This instruction inverts its first operand, hence the swapped order: (~b) & a.
    return _mm_andnot_ps (b.v, a.v);
   #elif VELMORANT_FLOAT4_NEON
    // vbicq clears in its first operand the bits set in the second, so here the order stays a, b.
    return vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (a.v), vreinterpretq_u32_f32 (b.v)));
   #else
    return SimdDetail::map (a, b, [] (float x, float y)
                            { return SimdDetail::fromBits (SimdDetail::toBits (x) & ~SimdDetail::toBits (y)); });
   #endif
}

inline Float4 bitOr (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_or_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vreinterpretq_f32_u32 (vorrq_u32 (vreinterpretq_u32_f32 (a.v), vreinterpretq_u32_f32 (b.v)));
   #else
    return SimdDetail::map (a, b, [] (float x, float y)
                            { return SimdDetail::fromBits (SimdDetail::toBits (x) | SimdDetail::toBits (y)); });
   #endif
}

// Negative zero has the sign bit set and all other bits clear.
inline Float4 signBits() noexcept { return Float4::broadcast (-0.0f); }

// Clearing the sign bit needs no comparison; it also turns -0 into +0.
inline Float4 abs (Float4 a) noexcept { return bitAndNot (a, signBits()); }

// a > b ? a : b and a < b ? a : b, lane by lane (b is taken where they are equal).
inline Float4 max (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    // If either operand of a lane is NaN, the lane yields b, as the scalar comparison below does.
    return _mm_max_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vmaxq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x > y ? x : y; });
   #endif
}

inline Float4 min (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return _mm_min_ps (a.v, b.v);
   #elif VELMORANT_FLOAT4_NEON
    return vminq_f32 (a.v, b.v);
   #else
    return SimdDetail::map (a, b, [] (float x, float y) { return x < y ? x : y; });
   #endif
}

// In all comparisons a lane with a NaN operand compares false, so select takes its second value
// there.
inline Mask4 operator>= (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return { _mm_cmpge_ps (a.v, b.v) };
   #elif VELMORANT_FLOAT4_NEON
    return { vreinterpretq_f32_u32 (vcgeq_f32 (a.v, b.v)) };
   #else
    return { SimdDetail::map (a, b, [] (float x, float y) { return SimdDetail::bitsOf (x >= y); }) };
   #endif
}

inline Mask4 operator<= (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return { _mm_cmple_ps (a.v, b.v) };
   #elif VELMORANT_FLOAT4_NEON
    return { vreinterpretq_f32_u32 (vcleq_f32 (a.v, b.v)) };
   #else
    return { SimdDetail::map (a, b, [] (float x, float y) { return SimdDetail::bitsOf (x <= y); }) };
   #endif
}

inline Mask4 operator< (Float4 a, Float4 b) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    return { _mm_cmplt_ps (a.v, b.v) };
   #elif VELMORANT_FLOAT4_NEON
    return { vreinterpretq_f32_u32 (vcltq_f32 (a.v, b.v)) };
   #else
    return { SimdDetail::map (a, b, [] (float x, float y) { return SimdDetail::bitsOf (x < y); }) };
   #endif
}

inline Mask4 operator>= (Float4 a, float b) noexcept { return a >= Float4::broadcast (b); }
inline Mask4 operator<= (Float4 a, float b) noexcept { return a <= Float4::broadcast (b); }
inline Mask4 operator< (Float4 a, float b) noexcept { return a < Float4::broadcast (b); }

// mask ? a : b, lane by lane.
inline Float4 select (Mask4 mask, Float4 a, Float4 b) noexcept
{
    // Works bit by bit, so every mask lane must be all ones or all zeros; anything else would mix
    // the bits of a and b. Both values have been computed by the time they get here, so a lane
    // that is not chosen may hold an infinity or NaN without harm to the result.
    return bitOr (bitAnd (mask.bits, a), bitAndNot (b, mask.bits));
}

// Rounds each lane to the nearest integer (ties to even), for |x| < 2^22.
inline Float4 roundNearest (Float4 x) noexcept
{
    // Adding this number moves the sum to 2^23 or above, where neighbouring floats are 1 apart, so
    // the addition itself rounds to a whole number and the subtraction brings the value back. For
    // 2.5 the exact sum 12582914.5 is a tie and goes to the even 12582914, which leaves 2. The two
    // operations must stay in this order: a compiler allowed to reassociate floats would cancel
    // them.
    const auto magic = Float4::broadcast (12582912.0f);   // 1.5 * 2^23
    return (x + magic) - magic;
}

// 2^n for lanes holding whole numbers n in -126 ... 127.
inline Float4 exp2Integer (Float4 n) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    // Builds the float from its bits: the biased exponent n + 127 is shifted above the 23 fraction
    // bits. For n = 3 that is 130 << 23 = 0x41000000, which is 8.0. Outside the range the field no
    // longer means a power of two: n = 128 gives infinity and n = -127 gives zero. The conversion
    // truncates, so n has to be whole already.
    const auto bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n.v), _mm_set1_epi32 (127)), 23);
    return _mm_castsi128_ps (bits);
   #elif VELMORANT_FLOAT4_NEON
    const auto bits = vshlq_n_s32 (vaddq_s32 (vcvtq_s32_f32 (n.v), vdupq_n_s32 (127)), 23);
    return vreinterpretq_f32_s32 (bits);
   #else
    return SimdDetail::map (n, n, [] (float x, float)
                            { return SimdDetail::fromBits ((std::uint32_t) ((int) x + 127) << 23); });
   #endif
}

// Splits positive normal lanes into a mantissa in [1, 2) and the exponent as a float.
inline void splitExponent (Float4 x, Float4& mantissa, Float4& exponent) noexcept
{
   #if VELMORANT_FLOAT4_SSE2
    // For 10.0 the bits are 0x41200000: shifted right by 23 they give 130, so the exponent is 3,
    // and the fraction bits under the exponent of 1.0 give 0x3fa00000 = 1.25; 1.25 * 2^3 = 10. The
    // sign bit would be shifted into the exponent, which is why lanes must be positive. Zero comes
    // out as mantissa 1 and exponent -127.
    const auto bits = _mm_castps_si128 (x.v);
    exponent = Float4 (_mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127))));
    // Keeps the 23 fraction bits and sets the exponent field of 1.0, which puts the value into [1,
    // 2).
    mantissa = Float4 (_mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                                       _mm_set1_epi32 (0x3f800000))));
   #elif VELMORANT_FLOAT4_NEON
    const auto bits = vreinterpretq_u32_f32 (x.v);
    exponent = Float4 (vcvtq_f32_s32 (vsubq_s32 (vreinterpretq_s32_u32 (vshrq_n_u32 (bits, 23)), vdupq_n_s32 (127))));
    mantissa = Float4 (vreinterpretq_f32_u32 (vorrq_u32 (vandq_u32 (bits, vdupq_n_u32 (0x007fffff)),
                                                         vdupq_n_u32 (0x3f800000))));
   #else
    mantissa = SimdDetail::map (x, x, [] (float a, float)
                                { return SimdDetail::fromBits ((SimdDetail::toBits (a) & 0x007fffffu) | 0x3f800000u); });
    exponent = SimdDetail::map (x, x, [] (float a, float)
                                { return (float) ((int) (SimdDetail::toBits (a) >> 23) - 127); });
   #endif
}

// Two doubles side by side, for the few steps that need more than float precision:
// a Float4 splits into a low and a high pair and joins again.
struct Double2
{
   #if VELMORANT_FLOAT4_SSE2
    using Native = __m128d;
   #elif VELMORANT_FLOAT4_NEON
    using Native = float64x2_t;
   #else
    struct Native { double v[2]; };
   #endif

    Native v;

    // As with Float4, a plain declaration leaves both lanes indeterminate.
    Double2() noexcept = default;
    Double2 (Native n) noexcept : v (n) {}

    static Double2 broadcast (double x) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_set1_pd (x);
       #elif VELMORANT_FLOAT4_NEON
        return vdupq_n_f64 (x);
       #else
        return Native { { x, x } };
       #endif
    }

    // (a, b), built in registers.
    static Double2 fromPair (double a, double b) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_setr_pd (a, b);
       #elif VELMORANT_FLOAT4_NEON
        // The broadcast fills both lanes with a; lane 1 is then replaced by b.
        return vsetq_lane_f64 (b, vdupq_n_f64 (a), 1);
       #else
        return Native { { a, b } };
       #endif
    }

    // Needs two readable doubles and no particular alignment.
    static Double2 load (const double* p) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_loadu_pd (p);
       #elif VELMORANT_FLOAT4_NEON
        return vld1q_f64 (p);
       #else
        return Native { { p[0], p[1] } };
       #endif
    }

    void store (double* p) const noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        _mm_storeu_pd (p, v);
       #elif VELMORANT_FLOAT4_NEON
        vst1q_f64 (p, v);
       #else
        p[0] = v.v[0];
        p[1] = v.v[1];
       #endif
    }

    // Widens lanes 0 and 1. Every float is exactly representable as a double, so nothing is
    // rounded here.
    static Double2 lowHalf (Float4 f) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        return _mm_cvtps_pd (f.v);
       #elif VELMORANT_FLOAT4_NEON
        return vcvt_f64_f32 (vget_low_f32 (f.v));
       #else
        return Native { { (double) f.v.v[0], (double) f.v.v[1] } };
       #endif
    }

    static Double2 highHalf (Float4 f) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        // The conversion reads only the two lower lanes, so lanes 2 and 3 are first moved down.
        return _mm_cvtps_pd (_mm_movehl_ps (f.v, f.v));
       #elif VELMORANT_FLOAT4_NEON
        return vcvt_f64_f32 (vget_high_f32 (f.v));
       #else
        return Native { { (double) f.v.v[2], (double) f.v.v[3] } };
       #endif
    }

    // Rounds both pairs to float, low pair into lanes 0 and 1.
    static Float4 join (Double2 low, Double2 high) noexcept
    {
       #if VELMORANT_FLOAT4_SSE2
        // Each conversion leaves its two floats in the lower lanes; movelh then places the second
        // pair above the first. This is where the extra precision is given up, so join belongs
        // after the last step that needs it.
        return _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v));
       #elif VELMORANT_FLOAT4_NEON
        return vcombine_f32 (vcvt_f32_f64 (low.v), vcvt_f32_f64 (high.v));
       #else
        return Float4::Native { { (float) low.v.v[0], (float) low.v.v[1], (float) high.v.v[0], (float) high.v.v[1] } };
       #endif
    }
};

#if VELMORANT_FLOAT4_SSE2
// Only operators between two Double2 values exist, so a constant has to be broadcast explicitly.
inline Double2 operator+ (Double2 a, Double2 b) noexcept { return _mm_add_pd (a.v, b.v); }
inline Double2 operator- (Double2 a, Double2 b) noexcept { return _mm_sub_pd (a.v, b.v); }
inline Double2 operator* (Double2 a, Double2 b) noexcept { return _mm_mul_pd (a.v, b.v); }
inline Double2 operator/ (Double2 a, Double2 b) noexcept { return _mm_div_pd (a.v, b.v); }
inline Double2 sqrt (Double2 a) noexcept { return _mm_sqrt_pd (a.v); }
#elif VELMORANT_FLOAT4_NEON
inline Double2 operator+ (Double2 a, Double2 b) noexcept { return vaddq_f64 (a.v, b.v); }
inline Double2 operator- (Double2 a, Double2 b) noexcept { return vsubq_f64 (a.v, b.v); }
inline Double2 operator* (Double2 a, Double2 b) noexcept { return vmulq_f64 (a.v, b.v); }
inline Double2 operator/ (Double2 a, Double2 b) noexcept { return vdivq_f64 (a.v, b.v); }
inline Double2 sqrt (Double2 a) noexcept { return vsqrtq_f64 (a.v); }
#else
// Written out lane by lane, since SimdDetail::map handles Float4 only.
inline Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2::Native { { a.v.v[0] + b.v.v[0], a.v.v[1] + b.v.v[1] } }; }
inline Double2 operator- (Double2 a, Double2 b) noexcept { return Double2::Native { { a.v.v[0] - b.v.v[0], a.v.v[1] - b.v.v[1] } }; }
inline Double2 operator* (Double2 a, Double2 b) noexcept { return Double2::Native { { a.v.v[0] * b.v.v[0], a.v.v[1] * b.v.v[1] } }; }
inline Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2::Native { { a.v.v[0] / b.v.v[0], a.v.v[1] / b.v.v[1] } }; }
inline Double2 sqrt (Double2 a) noexcept { return Double2::Native { { std::sqrt (a.v.v[0]), std::sqrt (a.v.v[1]) } }; }
#endif
