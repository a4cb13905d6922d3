#pragma once

#include "dsp/simd/Filters.h"
#include "dsp/simd/Lanes.h"

// The fuzz circuit's arithmetic, stage by stage, written once for a plain float
// (FuzzCircuit::process, one sample) and for a batch of lanes (the block runner,
// where the memoryless shaping stages run across many samples at once and the
// filters run sample by sample). V is float or an xsimd float batch; filter states
// and coefficients are V as well.
//
// Single-precision constants, as written: 0.23f is 0.229999989, -0.6f is
// -0.600000024, 0.016f is 0.0160000008, and so on.
namespace circuit
{
namespace
{
    // Germanium: first stage bias, negative-half squash, soft-knee width and the
    // second stage's offset and gain.
    constexpr float germaniumBias = 0.23f;
    constexpr float germaniumNegativeScale = -0.6f;
    constexpr float germaniumKnee = 0.016f;
    constexpr float germaniumSecondOffset = 0.115f;
    constexpr float germaniumSecondGain = 1.8f;

    // Silicon: first stage bias, negative-half saturation, soft-knee width, second
    // stage offset, and the share of treble (above 1800 Hz) added after it.
    constexpr float siliconBias = 0.14f;
    constexpr float siliconNegativeScale = -0.85f;
    constexpr float siliconKnee = 0.01f;
    constexpr float siliconSecondOffset = 0.07f;
    constexpr float siliconPresence = 0.6f;

    // s (0.07) and s (0.14) of the Silicon knee below, in single precision: the
    // shaper's idle output and the first stage's offset.
    constexpr float siliconIdle = 0.069963738f;
    constexpr float siliconBiasOffset = 0.13959141f;

    // Tube: bias envelope feedback and offset, second stage gain, sag depth and
    // offset, output gain, and the two halves of its shaper.
    constexpr float tubeBiasFeedback = -0.54f;
    constexpr float tubeBiasOffset = 0.22f;
    constexpr float tubeSecondGain = 1.2f;
    constexpr float tubeSagDepth = 0.6f;
    constexpr float tubeSecondOffset = 0.2f;
    constexpr float tubeOutputGain = 1.3f;
    constexpr float tubeRise = 1.5f;
    constexpr float tubeNegativeScale = -1.4f;

    // Both stages scale their input by the root of the drive, and the soft knee by 1.5.
    constexpr float kneeGain = 1.5f;

    // Functions of the constants, evaluated once.
    const float tanhGermaniumBias = std::tanh (germaniumBias);
    const float tanhGermaniumSecondGain = std::tanh (germaniumSecondGain);
    const float tubeFirstLevel = 1.4f * std::tanh (0.15714286f);    // 0.22 / 1.4 in float
    const float tubeSecondLevel = 1.4f * std::tanh (0.14285715f);   // 0.2 / 1.4 in float
    const lanes::ShiftedInput tubeSecondInput = lanes::shiftedInput (-tubeSecondOffset, tubeRise, tubeNegativeScale);

    // Every filter of the circuit is this one-pole.
    using filters::onePole;

    // Shapers with a steeper negative half: f (u) for u >= 0, s * f (u / s) below.
    template <typename V, typename Fn>
    VELMORANT_ALWAYS_INLINE V asymmetric (V u, float negativeScale, Fn&& f) noexcept
    {
        const auto positive = u >= V (0.0f);
        const auto shaped = f (lanes::select (positive, u, lanes::divideByConstant (u, negativeScale)));
        return lanes::select (positive, shaped, V (negativeScale) * shaped);
    }

    // Germanium: tanh (u), the negative half squashed towards -0.6.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V germaniumShape (V u) noexcept
    {
        return asymmetric (u, germaniumNegativeScale, [] (V x) { return lanes::tanh (x); });
    }

    // Silicon: s (v) = v / (1 + |v|^2.5)^0.4, the negative half saturating towards -0.85.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V siliconShape (V u) noexcept
    {
        return asymmetric (u, siliconNegativeScale, [] (V v)
        {
            return v / lanes::powFourTenths (1.0f + lanes::powTwoAndAHalf (lanes::abs (v)));
        });
    }

    // Tube: (1 - e^(-1.5 u)) / 1.5 for u >= 0, -1.4 tanh (u / -1.4) below (where
    // u / -1.4 is positive), plus the stage's offset.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V tubeShape (V u, float offset) noexcept
    {
        return lanes::riseOrTanh (u, tubeRise, tubeNegativeScale, offset);
    }

    //==============================================================================
    // Input high-pass, scaled by r, the root of the drive.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V inputStage (V x, V& state, V coeff, V r) noexcept
    {
        onePole (state, x, coeff);
        return (x - state) * r;
    }

    // Coupling high-pass between the stages: a in, e out.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V couplingStage (V a, V& state, V coeff) noexcept
    {
        onePole (state, a, coeff);
        return a - state;
    }

    // The soft knee in front of the second stage, scaled by r once more.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V kneeStage (V e, V r, float knee, float offset) noexcept
    {
        const auto magnitude = lanes::abs (e);
        return r * (magnitude / (knee + magnitude) * e) * kneeGain + offset;
    }

    template <typename V>
    VELMORANT_ALWAYS_INLINE V germaniumFirstStage (V h) noexcept
    {
        return germaniumShape (h + germaniumBias) - tanhGermaniumBias;
    }

    template <typename V>
    VELMORANT_ALWAYS_INLINE V germaniumSecondStage (V e, V r) noexcept
    {
        const auto w = kneeStage (e, r, germaniumKnee, germaniumSecondOffset);
        return lanes::divideByConstant (lanes::tanh (germaniumSecondGain * germaniumShape (w)), tanhGermaniumSecondGain);
    }

    template <typename V>
    VELMORANT_ALWAYS_INLINE V siliconFirstStage (V h) noexcept
    {
        return siliconShape (h + siliconBias) - siliconBiasOffset;
    }

    // The second stage's shaper output z, before the treble lift.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V siliconSecondStage (V e, V r) noexcept
    {
        return siliconShape (kneeStage (e, r, siliconKnee, siliconSecondOffset));
    }

    // 60 % of the content above 1800 Hz added to z.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V presenceLift (V z, V& state, V coeff) noexcept
    {
        onePole (state, z, coeff);
        return (z - state) * siliconPresence + z;
    }

    // Tube bias: positive excursions of l shift the bias down, fast on the way in
    // and slowly back. Returns l, the first stage's input.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V tubeBiasStage (V h, V& biasState, V attack, V release) noexcept
    {
        const auto l = tubeBiasFeedback * biasState + (h - tubeBiasOffset);
        const auto p = lanes::max (l, V (0.0f));
        onePole (biasState, p, lanes::selectAtMost (p, biasState, release, attack));
        return l;
    }

    template <typename V>
    VELMORANT_ALWAYS_INLINE V tubeFirstStage (V l) noexcept
    {
        return tubeShape (l, tubeFirstLevel);
    }

    // The sag envelope's gain on the second stage's input: 1 / (1 + 0.6 sagState).
    template <typename V>
    VELMORANT_ALWAYS_INLINE V tubeSagGain (V sagState) noexcept
    {
        return 1.0f / lanes::multiplyAdd (V (tubeSagDepth), sagState, V (1.0f));
    }

    // Tube second stage: the sag envelope of its output lowers its input gain. The
    // envelope feeds back through the shaper at every sample, so its steps are the
    // lanes' shortest: products and sums fused where the lanes can (a plain float
    // rounds each, as written), the gain's division carried from the sample before in
    // `sagGain` (seed it with tubeSagGain) and left unrounded into tubeShape's shaper
    // (lanes::riseOrTanhOfQuotient), and the envelope's direction told by the bits of
    // its values.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V tubeSecondStage (V e, V r, V& sagState, V& sagGain, V attack, V release) noexcept
    {
        const auto q = sagState;
        const auto f = lanes::riseOrTanhOfQuotient ((r * e) * tubeSecondGain, tubeSagDepth, q, sagGain, tubeSecondInput,
                                                    tubeRise, tubeNegativeScale, tubeSecondLevel);
        const auto m = lanes::abs (f);
        sagState = lanes::multiplyAdd (q - m, lanes::selectAtMost (m, q, release, attack), m);    // the one-pole, fused
        return f * tubeOutputGain;
    }

    // DC blocker (15 Hz) and output low-pass, common to all types.
    template <typename V>
    VELMORANT_ALWAYS_INLINE V outputStage (V y, V& dcState, V dcCoeff, V& outputState, V outputCoeff) noexcept
    {
        onePole (dcState, y, dcCoeff);
        return onePole (outputState, y - dcState, outputCoeff);
    }
}
}
