/*
 * Runs one channel of the fuzz and works out its coefficients and drive gain. prepare() must come
 * first, since it picks the branch process() takes and sets the filters' starting points.
 * process() then sends each sample through the input filter, two shaping stages with a coupling
 * filter between them and the output filters, each stage updating the state it is passed.
 * processBlock() hands whole blocks to the active SIMD kernels, which load and store those same
 * states.
 */
#include "FuzzCircuit.h"

#include "CircuitStages.h"
#include "dsp/simd/SimdKernels.h"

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

    // Tube bias and sag envelopes, in seconds.
    constexpr double biasAttackSeconds = 0.0005;
    constexpr double biasReleaseSeconds = 0.08;
    constexpr double sagAttackSeconds = 0.02;
    constexpr double sagReleaseSeconds = 0.25;

    // The share of a filter's state kept per sample: 6000 Hz at 48000 Hz gives exp (-0.785), about
    // 0.456.
    inline float onePoleCoeff (double hz, double rate) noexcept
    {
        return (float) std::exp (-twoPi * hz / rate);
    }

    // Multiplied up over the given time this falls to 1/e: 0.0005 s at 48000 Hz is 24 samples, so
    // about 0.959 each.
    inline float timeConstantCoeff (double seconds, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (seconds * rate));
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
    using namespace circuit;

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
    // The treble lift is fed the second stage's output, so it starts from Silicon's idle level;
    // from zero it would have to settle first, heard as a step.
    presenceState = type == 1 ? siliconIdle : 0.0f;
    biasAttack = timeConstantCoeff (biasAttackSeconds, rate);
    biasRelease = timeConstantCoeff (biasReleaseSeconds, rate);
    sagAttack = timeConstantCoeff (sagAttackSeconds, rate);
    sagRelease = timeConstantCoeff (sagReleaseSeconds, rate);
    biasState = 0.0f;
    sagState = 0.0f;

    // The DC blocker starts at the circuit's idle output, so a fresh circuit has no DC step.
    if (type == 0)
        dcState = germaniumSecondStage (0.0f, 0.0f);
    else if (type == 1)
        dcState = siliconIdle;
    else
        dcState = 0.0f;
}

float FuzzCircuit::process (float x, float drive) noexcept
{
    using namespace circuit;

    // Drive is split evenly between the input and second stages: 100 gives each r = 10. A negative
    // drive would give NaN.
    const auto r = std::sqrt (drive);
    const auto h = inputStage (x, inputState, inputCoeff, r);
    float y;

    if (type == 0)
    {
        const auto e = couplingStage (germaniumFirstStage (h), couplingState, couplingCoeff);
        y = germaniumSecondStage (e, r);
    }
    else if (type == 1)
    {
        const auto e = couplingStage (siliconFirstStage (h), couplingState, couplingCoeff);
        y = presenceLift (siliconSecondStage (e, r), presenceState, presenceCoeff);
    }
    else
    {
        const auto l = tubeBiasStage (h, biasState, biasAttack, biasRelease);
        const auto e = couplingStage (tubeFirstStage (l), couplingState, couplingCoeff);
        // Only sagState outlives the call, whereas the block version carries this gain between
        // samples.
        auto sagGain = 0.0f;   // divided afresh at every sample
        y = tubeSecondStage (e, r, sagState, sagGain, sagAttack, sagRelease);
    }

    return outputStage (y, dcState, dcCoeff, outputState, outputCoeff);
}

void FuzzCircuit::processBlock (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives,
                                int numCircuits, int numSamples, bool constantDrives) noexcept
{
    // Counts out of range leave the samples and states untouched.
    if (numCircuits >= 1 && numCircuits <= maxBlockCircuits && numSamples > 0)
        SimdKernels::active().runCircuits (circuits, samples, drives, constantDrives, numCircuits, numSamples);
}

// The power below 1 raises the middle of the range: Germanium at 0.5 gives about 33.6 dB, not 30.
float driveGain (int type, float fuzz) noexcept
{
    float db;

    if (type == 0)
        db = 6.0f + 48.0f * std::pow (fuzz, 0.8f);
    else if (type == 1)
        db = 10.0f + 52.0f * std::pow (fuzz, 0.8f);
    else
        db = 42.0f * std::pow (fuzz, 0.9f);

    // The comparison also fails for NaN, which a negative fuzz gives, so the gain is then 0.
    return db > -100.0f ? exp10 (0.05f * db) : 0.0f;
}
