#include "FuzzCircuit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double twoPiTimes15 = 94.24777960769379;     // DC blocker, 15 Hz
    constexpr double twoPiTimes1800 = 11309.733552923255;  // Silicon treble lift, 1800 Hz

    // Corner frequencies by type: Germanium, Silicon, Tube.
    constexpr float inputCorner[3] { 90.0f, 220.0f, 60.0f };
    constexpr float couplingCorner[3] { 40.0f, 130.0f, 30.0f };
    constexpr float outputCorner[3] { 6000.0f, 11000.0f, 6500.0f };

    // Silicon: the shaper's output for its idle input 0.07, and s (0.14).
    constexpr float siliconIdle = 0.069963738f;
    constexpr float siliconBiasOffset = 0.13959141f;

    // Hyperbolic tangent of a float, rounded to float. Evaluated through the double
    // exponential: accurate to the last bit of the float result (the C library's
    // single-precision tanh is both slower and less accurate), and the same on every
    // platform, so the audio circuits and the loudness model's circuits always agree.
    inline float tanhFloat (float x) noexcept
    {
        const double v = x;
        const double magnitude = std::abs (v);

        if (magnitude < 1.0e-4)
            return (float) (v - v * v * v / 3.0);     // series; its error is below 1e-17 here

        if (magnitude > 20.0)
            return x > 0.0f ? 1.0f : -1.0f;

        const double e = std::exp (2.0 * v);
        return (float) ((e - 1.0) / (e + 1.0));
    }

    // Functions of constants, evaluated once rather than per sample.
    const float tanhGermaniumBias = tanhFloat (0.23f);
    const float tanhGermaniumSecondGain = tanhFloat (1.8f);
    const float tubeFirstOffset = 1.4f * tanhFloat (0.15714286f);
    const float tubeSecondOffset = 1.4f * tanhFloat (0.14285715f);

    inline float onePoleCoeff (double hz, double rate) noexcept
    {
        return (float) std::exp (-twoPi * hz / rate);
    }

    inline float timeConstantCoeff (double seconds, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (seconds * rate));
    }

    // Germanium: the negative half is squashed towards -0.6.
    inline float germaniumShape (float u) noexcept
    {
        return u >= 0.0f ? tanhFloat (u) : -0.6f * tanhFloat (u / -0.6f);
    }

    inline float siliconKnee (float v) noexcept
    {
        return v / std::pow (1.0f + std::pow (std::abs (v), 2.5f), 0.4f);
    }

    // Silicon: the negative half saturates towards -0.85.
    inline float siliconShape (float u) noexcept
    {
        return u >= 0.0f ? siliconKnee (u) : -0.85f * siliconKnee (u / -0.85f);
    }

    // Tube: exponential on the positive side, tanh towards -1.4 on the negative side.
    inline float tubeShape (float u) noexcept
    {
        return u >= 0.0f ? (1.0f - std::exp (-1.5f * u)) / 1.5f : -1.4f * tanhFloat (u / -1.4f);
    }

    inline float exp10 (float x) noexcept
    {
       #if defined (__GLIBC__)
        return ::exp10f (x);
       #else
        return std::pow (10.0f, x);
       #endif
    }
}

void FuzzCircuit::prepare (int newType, double rate) noexcept
{
    type = newType;
    const auto corner = std::clamp (newType, 0, 2);

    inputCoeff = onePoleCoeff (inputCorner[corner], rate);
    inputState = 0.0f;
    couplingCoeff = onePoleCoeff (couplingCorner[corner], rate);
    couplingState = 0.0f;
    dcCoeff = (float) std::exp (-twoPiTimes15 / rate);
    outputCoeff = onePoleCoeff (outputCorner[corner], rate);
    outputState = 0.0f;
    presenceCoeff = (float) std::exp (-twoPiTimes1800 / rate);
    presenceState = type == 1 ? siliconIdle : 0.0f;
    biasAttack = timeConstantCoeff (0.0005, rate);
    biasRelease = timeConstantCoeff (0.08, rate);
    sagAttack = timeConstantCoeff (0.02, rate);
    sagRelease = timeConstantCoeff (0.25, rate);
    biasState = 0.0f;
    sagState = 0.0f;

    // The DC blocker starts at the circuit's idle output, so a fresh circuit has no DC step.
    if (type == 0)
        dcState = tanhFloat (1.8f * tanhFloat (0.115f)) / tanhGermaniumSecondGain;
    else if (type == 1)
        dcState = siliconIdle;
    else
        dcState = 0.0f;
}

float FuzzCircuit::process (float x, float drive) noexcept
{
    inputState = (inputState - x) * inputCoeff + x;
    const auto r = std::sqrt (drive);
    const auto h = (x - inputState) * r;

    float y;

    if (type == 0)
    {
        const auto a = germaniumShape (h + 0.23f) - tanhGermaniumBias;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;
        const auto magnitude = std::abs (e);
        const auto w = r * (magnitude / (0.016f + magnitude) * e) * 1.5f + 0.115f;
        y = tanhFloat (1.8f * germaniumShape (w)) / tanhGermaniumSecondGain;
    }
    else if (type == 1)
    {
        const auto a = siliconShape (h + 0.14f) - siliconBiasOffset;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;
        const auto magnitude = std::abs (e);
        const auto w = r * (magnitude / (0.01f + magnitude) * e) * 1.5f + 0.07f;
        const auto z = siliconShape (w);
        presenceState = (presenceState - z) * presenceCoeff + z;
        y = (z - presenceState) * 0.6f + z;
    }
    else
    {
        // Positive excursions shift the bias down, fast on the way in and slowly back.
        const auto l = -0.54f * biasState + (h - 0.22f);
        const auto p = std::max (l, 0.0f);
        const auto biasK = p <= biasState ? biasRelease : biasAttack;
        biasState = (biasState - p) * biasK + p;

        const auto a = tubeShape (l) + tubeFirstOffset;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;

        // The sag envelope lowers the second stage's gain.
        const auto q = sagState;
        const auto v = ((r * e) * 1.2f) * (1.0f / (0.6f * q + 1.0f)) - 0.2f;
        const auto f = tubeShape (v) + tubeSecondOffset;
        const auto m = std::abs (f);
        const auto sagK = m <= q ? sagRelease : sagAttack;
        sagState = (q - m) * sagK + m;
        y = f * 1.3f;
    }

    dcState = (dcState - y) * dcCoeff + y;
    const auto d = y - dcState;
    outputState = (outputState - d) * outputCoeff + d;
    return outputState;
}

float driveGain (int type, float fuzz) noexcept
{
    float db;

    if (type == 0)
        db = 6.0f + 48.0f * std::pow (fuzz, 0.8f);
    else if (type == 1)
        db = 10.0f + 52.0f * std::pow (fuzz, 0.8f);
    else
        db = 42.0f * std::pow (fuzz, 0.9f);

    return db > -100.0f ? exp10 (0.05f * db) : 0.0f;
}
