/*
 * Runs a fuzz circuit in two forms that share one set of state fields: process takes a single
 * sample through scalar functions, processBlock takes one to eight circuits through a block with
 * four-lane functions. In both, the signal passes an input high-pass, a gain of sqrt (drive), a
 * biased shaper, a coupling high-pass, a second driven shaper, a DC blocker and an output
 * low-pass. The type picks the shapers and what surrounds them: 0 is Germanium, 1 is Silicon and
 * any other value runs as Tube. prepare has to come first, since it sets the coefficients and the
 * resting states that later calls carry on from.
 */
#include "FuzzCircuit.h"

#include "VectorMath.h"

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
    // Subtracted after the first shaper, whose input is biased by 0.14, so that a silent input
    // gives a = 0.
    constexpr float siliconBiasOffset = 0.13959141f;

    // Hyperbolic tangent of a float, rounded to float. Evaluated through the double
    // exponential: accurate to the last bit of the float result (the C library's
    // single-precision tanh is both slower and less accurate), and the same on every
    // platform, so the audio circuits and the loudness model's circuits always agree.
    inline float tanhFloat (float x) noexcept
    {
        // The work is done in double so that the final conversion is the only rounding to float.
        const double v = x;
        const double magnitude = std::abs (v);

        // Near zero e - 1 would subtract two almost equal numbers and lose digits, so the first
        // two series terms are used instead.
        if (magnitude < 1.0e-4)
            return (float) (v - v * v * v / 3.0);     // series; its error is below 1e-17 here

        // At 20 the distance from 1 is about 2 e^-40, far below what a float resolves. The cut
        // also keeps the exponential finite: a very large v would otherwise give infinity divided
        // by infinity, a NaN.
        if (magnitude > 20.0)
            return x > 0.0f ? 1.0f : -1.0f;

        const double e = std::exp (2.0 * v);
        return (float) ((e - 1.0) / (e + 1.0));
    }

    // Functions of constants, evaluated once rather than per sample.
    const float tanhGermaniumBias = tanhFloat (0.23f);
    // Dividing the second stage by this scales it so that a shaper value of 1 comes out as exactly
    // full scale, tanh (1.8) / tanh (1.8) = 1.
    const float tanhGermaniumSecondGain = tanhFloat (1.8f);
    // 0.15714286 is 0.22 / 1.4, so this is the size of the shaper's output at the first stage's
    // bias of -0.22. Adding it makes the stage rest at zero. The bias in the code and this
    // constant have to change together.
    const float tubeFirstOffset = 1.4f * tanhFloat (0.15714286f);
    // The same for the second stage: 0.14285715 is 0.2 / 1.4, for its bias of -0.2.
    const float tubeSecondOffset = 1.4f * tanhFloat (0.14285715f);

    // The share of the old distance to the input that a one-pole low-pass keeps per sample. For 90
    // Hz at 48000 Hz it is exp (-0.01178), about 0.9883, so the state closes some 1.2 % of the gap
    // each sample. The rate must be positive.
    inline float onePoleCoeff (double hz, double rate) noexcept
    {
        return (float) std::exp (-twoPi * hz / rate);
    }

    // After the given time the distance to the target has shrunk to 1/e. For 0.02 s at 48000 Hz
    // the coefficient is exp (-1/960), about 0.99896.
    inline float timeConstantCoeff (double seconds, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (seconds * rate));
    }

    // Germanium: the negative half is squashed towards -0.6.
    inline float germaniumShape (float u) noexcept
    {
        // Dividing by -0.6 inside and multiplying by it outside lowers the limit but leaves the
        // slope at zero at 1, so the two halves join without a corner.
        return u >= 0.0f ? tanhFloat (u) : -0.6f * tanhFloat (u / -0.6f);
    }

    // Because 2.5 * 0.4 = 1, the result tends to 1 for large v, while small v pass almost
    // unchanged. At v = 1 it is 1 / 2^0.4, about 0.758.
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
        // The positive side levels off at 1 / 1.5, about 0.667, and the negative side at -1.4.
        // Both have slope 1 at zero, so they meet smoothly.
        return u >= 0.0f ? (1.0f - std::exp (-1.5f * u)) / 1.5f : -1.4f * tanhFloat (u / -1.4f);
    }

    inline float exp10 (float x) noexcept
    {
       #if defined (__GLIBC__)
        // exp10f is a glibc extension, so other C libraries take the general power function.
        return ::exp10f (x);
       #else
        return std::pow (10.0f, x);
       #endif
    }
}

// Sets every coefficient for the type and rate and puts every state at rest. It is needed again
// whenever either changes, and it drops whatever the filters and envelopes held.
void FuzzCircuit::prepare (int newType, double rate) noexcept
{
    type = newType;
    // Only the table index is clamped; the type is stored as given. A type above 2 therefore runs
    // the Tube branch with the Tube corners.
    const auto corner = std::clamp (newType, 0, 2);

    inputCoeff = onePoleCoeff (inputCorner[corner], rate);
    inputState = 0.0f;
    couplingCoeff = onePoleCoeff (couplingCorner[corner], rate);
    couplingState = 0.0f;
    dcCoeff = (float) std::exp (-twoPiTimes15 / rate);
    outputCoeff = onePoleCoeff (outputCorner[corner], rate);
    outputState = 0.0f;
    presenceCoeff = (float) std::exp (-twoPiTimes1800 / rate);
    // The lift works on the difference between the shaper's output and this state. Starting at the
    // idle output makes that difference zero in silence.
    presenceState = type == 1 ? siliconIdle : 0.0f;
    // Attack coefficients apply while a level is above its envelope, release coefficients
    // otherwise: 0.5 ms and 80 ms for the bias, 20 ms and 250 ms for the sag. Only the Tube branch
    // uses them.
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

// The drive must not be negative: its square root would be NaN, and a NaN that enters a recursive
// filter state stays there until prepare is called again.
float FuzzCircuit::process (float x, float drive) noexcept
{
    // The state is a low-pass of the input; taking it away from x below leaves the high-pass. Each
    // filter here updates its state first and then uses the new value.
    inputState = (inputState - x) * inputCoeff + x;
    // The root is applied once before each shaper, so the drive is shared between the two stages;
    // for r * r the small-signal gain is the full drive.
    const auto r = std::sqrt (drive);
    const auto h = (x - inputState) * r;

    float y;

    if (type == 0)
    {
        // The bias of 0.23 moves the signal off the shaper's centre, so the two halves clip
        // differently. Subtracting tanh (0.23) puts silence back at zero.
        const auto a = germaniumShape (h + 0.23f) - tanhGermaniumBias;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;
        const auto magnitude = std::abs (e);
        // The fraction is a soft gate: at a magnitude of 0.016 it passes half of e, at 0.16 about
        // 91 %, and far below 0.016 the result falls with the square of e. The form e * |e| /
        // (0.016 + |e|) keeps the sign. With e = 0 only the bias 0.115 is left, which is the idle
        // point prepare uses for the DC blocker.
        const auto w = r * (magnitude / (0.016f + magnitude) * e) * 1.5f + 0.115f;
        y = tanhFloat (1.8f * germaniumShape (w)) / tanhGermaniumSecondGain;
    }
    else if (type == 1)
    {
        // 0.14 is the argument behind siliconBiasOffset, so the two have to be changed together.
        const auto a = siliconShape (h + 0.14f) - siliconBiasOffset;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;
        const auto magnitude = std::abs (e);
        // The same soft gate as for Germanium, with its half point at 0.01. At e = 0 the idle
        // input 0.07 remains, whose shaped value is siliconIdle.
        const auto w = r * (magnitude / (0.01f + magnitude) * e) * 1.5f + 0.07f;
        const auto z = siliconShape (w);
        presenceState = (presenceState - z) * presenceCoeff + z;
        // Adds 60 % of what lies above the low-pass to the signal: lows stay at gain 1, the
        // highest frequencies approach 1.6, about 4 dB.
        y = (z - presenceState) * 0.6f + z;
    }
    else
    {
        // Positive excursions shift the bias down, fast on the way in and slowly back.
        const auto l = -0.54f * biasState + (h - 0.22f);
        // Only the positive part charges the envelope. It is taken from l, which already contains
        // the shift from the previous sample, so the envelope holds itself back.
        const auto p = std::max (l, 0.0f);
        const auto biasK = p <= biasState ? biasRelease : biasAttack;
        biasState = (biasState - p) * biasK + p;

        // The bias of -0.22 in l gives exactly -tubeFirstOffset at rest, so silence leaves a at
        // zero.
        const auto a = tubeShape (l) + tubeFirstOffset;
        couplingState = (couplingState - a) * couplingCoeff + a;
        const auto e = a - couplingState;

        // The sag envelope lowers the second stage's gain.
        const auto q = sagState;
        // Uses the envelope from the previous sample, which breaks the loop between the stage's
        // output and its own gain. With q = 0 the gain factor is 1, with q = 1 it is 1 / 1.6 =
        // 0.625.
        const auto v = ((r * e) * 1.2f) * (1.0f / (0.6f * q + 1.0f)) - 0.2f;
        const auto f = tubeShape (v) + tubeSecondOffset;
        const auto m = std::abs (f);
        const auto sagK = m <= q ? sagRelease : sagAttack;
        // Updated only after v has been computed from the old value q; the block version keeps the
        // same order.
        sagState = (q - m) * sagK + m;
        y = f * 1.3f;
    }

    // A low-pass at 15 Hz follows the constant part of y, and the subtraction below removes it.
    // The shapers are asymmetric, so a loud signal shifts the mean even where silence rests at
    // zero.
    dcState = (dcState - y) * dcCoeff + y;
    const auto d = y - dcState;
    outputState = (outputState - d) * outputCoeff + d;
    return outputState;
}

// Turns the fuzz setting into a linear gain through a curve in decibels. Over 0 ... 1 Germanium
// covers 6 to 54 dB, Silicon 10 to 62 dB and Tube 0 to 42 dB; the exponents below 1 make the gain
// rise faster at low settings.
float driveGain (int type, float fuzz) noexcept
{
    float db;

    if (type == 0)
        db = 6.0f + 48.0f * std::pow (fuzz, 0.8f);
    else if (type == 1)
        db = 10.0f + 52.0f * std::pow (fuzz, 0.8f);
    else
        db = 42.0f * std::pow (fuzz, 0.9f);

    // 0.05 * db is db / 20, so 6 dB gives about 2.0 and 54 dB about 501. A negative fuzz makes the
    // power a NaN, which fails the comparison and returns 0.
    return db > -100.0f ? exp10 (0.05f * db) : 0.0f;
}

namespace
{
    // The shaping functions of the circuit, four values at a time.
    struct VectorShapes
    {
        // Germanium: tanh (u) for u >= 0, -0.6 tanh (u / -0.6) below.
        static Float4 germanium (Float4 u) noexcept
        {
            // The argument is chosen per lane before the tanh, so one evaluation serves both
            // halves. Multiplying by the reciprocal replaces the scalar version's division and may
            // round differently in the last bit.
            const auto positive = u >= 0.0f;
            const auto t = VectorMath::tanh (select (positive, u, u * (1.0f / -0.6f)));
            return select (positive, t, -0.6f * t);
        }

        static Float4 siliconKnee (Float4 v) noexcept
        {
            return v / VectorMath::powFourTenths (1.0f + VectorMath::powTwoAndAHalf (abs (v)));
        }

        // Silicon: s (u) for u >= 0, -0.85 s (u / -0.85) below.
        static Float4 silicon (Float4 u) noexcept
        {
            // In both halves the chosen argument is zero or positive, so one knee evaluation is
            // enough and the sign comes back through the factor -0.85.
            const auto positive = u >= 0.0f;
            const auto k = siliconKnee (select (positive, u, u * (1.0f / -0.85f)));
            return select (positive, k, -0.85f * k);
        }

        // Tube: (1 - e^(-1.5 u)) / 1.5 for u >= 0, -1.4 tanh (u / -1.4) below; both
        // halves from one exponential.
        static Float4 tube (Float4 u) noexcept
        {
            const auto positive = u >= 0.0f;
            const auto y = u * (1.0f / -1.4f);
            // Keeps the exponent at or below 88: e^88 is about 1.65e38, still under the largest
            // float of about 3.4e38. At y = 44 the tanh is already 1 to float precision, so the
            // clamp does not change the result.
            const auto clampedY = min (y, Float4::broadcast (44.0f));
            // Lanes with u >= 0 get e^(-1.5 u), the others e^(2 y), which is the exponential tanh
            // is built from.
            const auto e = VectorMath::exp (select (positive, -1.5f * u, clampedY * 2.0f));
            const auto rising = (1.0f - e) * (1.0f / 1.5f);
            // For small y a tanh taken from e would suffer from e - 1 cancelling, so those lanes
            // use a separate form. In lanes with u >= 0 this value means nothing and is dropped by
            // the select below.
            const auto falling = select (y < 0.625f, VectorMath::tanhNearZero (y), VectorMath::tanhOfMagnitudeFromExp (e));
            return select (positive, rising, -1.4f * falling);
        }
    };

    // Scratch for one stretch of a block, samples interleaved circuit by circuit
    // ([i * numCircuits + c]), padded so that four-value steps never leave it.
    constexpr int scratchValues = 256;

    // The four spare values cover loads that start inside the data and end after it: with one
    // circuit, the Tube loop at sample 255 reads values 255 ... 258.
    struct BlockScratch
    {
        alignas (16) float values[scratchValues + 4];
        alignas (16) float roots[scratchValues + 4];
    };

    // Works in place and in whole groups of four, so with a count that is not a multiple of four
    // it also rewrites up to three values after the end.
    template <typename Fn>
    inline void forEachFour (float* values, int count, Fn fn) noexcept
    {
        for (int i = 0; i < count; i += 4)
            fn (Float4::load (values + i)).store (values + i);
    }
}

// The circuit's state as it runs through processBlock: the same fields, side by side.
struct FuzzCircuitBlockRunner
{
    // All circuits must have the same type, as the first one decides the branch for the whole
    // group. The circuit count is a template parameter so that the inner loops have a fixed
    // length.
    template <int numCircuits>
    static void run (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives, int numSamples) noexcept
    {
        // Whole samples only: three circuits give 85 samples and 255 values, eight give 32 samples
        // and 256 values. The circuits' states carry over from one stretch to the next.
        constexpr int stretch = scratchValues / numCircuits;
        BlockScratch scratch;

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto n = std::min (stretch, numSamples - start);
            const auto count = n * numCircuits;
            // Rounds up to a multiple of four, for example 255 to 256. As scratchValues is itself
            // a multiple of four, the result never exceeds it.
            const auto padded = (count + 3) & ~3;

            // r = sqrt (drive), taken again only where the drive changes.
            for (int c = 0; c < numCircuits; ++c)
            {
                // Starts from the stretch's first drive, so a constant drive costs one square root
                // per circuit and stretch.
                auto lastDrive = drives[c][start];
                auto root = std::sqrt (lastDrive);

                for (int i = 0; i < n; ++i)
                {
                    const auto drive = drives[c][start + i];

                    if (drive != lastDrive)
                    {
                        lastDrive = drive;
                        root = std::sqrt (drive);
                    }

                    scratch.roots[i * numCircuits + c] = root;
                }
            }

            // Clears the tail so that the four-lane steps never work on indeterminate values. The
            // last index is at most 256 + 3, the end of the arrays.
            for (int k = count; k < padded + 4; ++k)
                scratch.values[k] = scratch.roots[k] = 0.0f;

            float* block[(size_t) numCircuits];
            FuzzCircuit* state[(size_t) numCircuits];

            for (int c = 0; c < numCircuits; ++c)
            {
                block[c] = samples[c] + start;
                state[c] = circuits[c];
            }

            const auto type = circuits[0]->type;

            if (type == 0)
                germanium<numCircuits> (state, block, scratch, n, padded);
            else if (type == 1)
                silicon<numCircuits> (state, block, scratch, n, padded);
            else
                tube<numCircuits> (state, block, scratch, n);
        }
    }

private:
    // The filter states are copied into locals for the loops below, so that they stay
    // in registers (the sample pointers could alias the circuits' fields otherwise).
    template <int numCircuits>
    struct Fields
    {
        // One value of the same field per circuit.
        float values[(size_t) numCircuits];

        Fields (FuzzCircuit** state, float FuzzCircuit::* field) noexcept
        {
            for (int c = 0; c < numCircuits; ++c)
                values[c] = state[c]->*field;
        }

        // Without this call after the loop the circuits would keep their old state. Coefficients
        // are loaded as const and need no write-back.
        void storeTo (FuzzCircuit** state, float FuzzCircuit::* field) const noexcept
        {
            for (int c = 0; c < numCircuits; ++c)
                state[c]->*field = values[c];
        }

        float& operator[] (int c) noexcept { return values[c]; }
    };

    // Input high-pass, scaled by the root of the drive, plus the first stage's bias.
    template <int numCircuits>
    static void inputStage (FuzzCircuit** state, float** block, BlockScratch& scratch, int n, float bias) noexcept
    {
        Fields<numCircuits> inputState (state, &FuzzCircuit::inputState);
        const Fields<numCircuits> inputCoeff (state, &FuzzCircuit::inputCoeff);

        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < numCircuits; ++c)
            {
                const auto x = block[c][i];
                inputState[c] = (inputState[c] - x) * inputCoeff.values[c] + x;
                const auto h = (x - inputState[c]) * scratch.roots[i * numCircuits + c];
                // The bias is added here because the shaper that follows reads the scratch values
                // directly.
                scratch.values[i * numCircuits + c] = h + bias;
            }
        }

        inputState.storeTo (state, &FuzzCircuit::inputState);
    }

    // Coupling high-pass: the first stage's output a becomes e.
    template <int numCircuits>
    static void couplingStage (FuzzCircuit** state, BlockScratch& scratch, int n) noexcept
    {
        Fields<numCircuits> couplingState (state, &FuzzCircuit::couplingState);
        const Fields<numCircuits> couplingCoeff (state, &FuzzCircuit::couplingCoeff);

        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < numCircuits; ++c)
            {
                auto& value = scratch.values[i * numCircuits + c];
                // Copied before the slot is overwritten, since both the filter and the difference
                // need the old value.
                const auto a = value;
                couplingState[c] = (couplingState[c] - a) * couplingCoeff.values[c] + a;
                value = a - couplingState[c];
            }
        }

        couplingState.storeTo (state, &FuzzCircuit::couplingState);
    }

    // DC blocker and output low-pass, common to all types, with an optional Silicon
    // treble lift in front.
    template <int numCircuits, bool presence>
    static void outputStage (FuzzCircuit** state, float** block, const BlockScratch& scratch, int n) noexcept
    {
        // Loaded for every type; where the lift is off, the state is written back unchanged.
        Fields<numCircuits> presenceState (state, &FuzzCircuit::presenceState);
        const Fields<numCircuits> presenceCoeff (state, &FuzzCircuit::presenceCoeff);
        Fields<numCircuits> dcState (state, &FuzzCircuit::dcState);
        const Fields<numCircuits> dcCoeff (state, &FuzzCircuit::dcCoeff);
        Fields<numCircuits> outputState (state, &FuzzCircuit::outputState);
        const Fields<numCircuits> outputCoeff (state, &FuzzCircuit::outputCoeff);

        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < numCircuits; ++c)
            {
                auto y = scratch.values[i * numCircuits + c];

                // Decided at compile time, so types without the lift carry no test in this loop.
                if constexpr (presence)
                {
                    const auto z = y;
                    presenceState[c] = (presenceState[c] - z) * presenceCoeff.values[c] + z;
                    y = (z - presenceState[c]) * 0.6f + z;
                }

                dcState[c] = (dcState[c] - y) * dcCoeff.values[c] + y;
                const auto d = y - dcState[c];
                outputState[c] = (outputState[c] - d) * outputCoeff.values[c] + d;
                // Replaces the input sample. The input stage has already read the whole stretch,
                // so nothing needs the old value any more.
                block[c][i] = outputState[c];
            }
        }

        presenceState.storeTo (state, &FuzzCircuit::presenceState);
        dcState.storeTo (state, &FuzzCircuit::dcState);
        outputState.storeTo (state, &FuzzCircuit::outputState);
    }

    template <int numCircuits>
    static void germanium (FuzzCircuit** state, float** block, BlockScratch& scratch, int n, int padded) noexcept
    {
        // Each stage finishes the stretch before the next begins. That is allowed because no later
        // stage feeds back into an earlier one. The filters stay scalar in time, as each sample
        // needs the one before it, while the shapers between them take four values at once.
        inputStage<numCircuits> (state, block, scratch, n, 0.23f);

        const auto bias = tanhGermaniumBias;
        forEachFour (scratch.values, padded, [bias] (Float4 u) { return VectorShapes::germanium (u) - bias; });

        couplingStage<numCircuits> (state, scratch, n);

        const auto secondGainReciprocal = 1.0f / tanhGermaniumSecondGain;

        // The same second stage as in process. Lanes past the real data hold padding, and their
        // results are never copied to a sample buffer.
        for (int k = 0; k < padded; k += 4)
        {
            const auto e = Float4::load (scratch.values + k);
            const auto r = Float4::load (scratch.roots + k);
            const auto magnitude = abs (e);
            const auto w = r * (magnitude / (0.016f + magnitude) * e) * 1.5f + 0.115f;
            const auto y = VectorMath::tanh (1.8f * VectorShapes::germanium (w)) * secondGainReciprocal;
            y.store (scratch.values + k);
        }

        outputStage<numCircuits, false> (state, block, scratch, n);
    }

    template <int numCircuits>
    static void silicon (FuzzCircuit** state, float** block, BlockScratch& scratch, int n, int padded) noexcept
    {
        inputStage<numCircuits> (state, block, scratch, n, 0.14f);

        forEachFour (scratch.values, padded, [] (Float4 u) { return VectorShapes::silicon (u) - siliconBiasOffset; });

        couplingStage<numCircuits> (state, scratch, n);

        for (int k = 0; k < padded; k += 4)
        {
            const auto e = Float4::load (scratch.values + k);
            const auto r = Float4::load (scratch.roots + k);
            const auto magnitude = abs (e);
            const auto w = r * (magnitude / (0.01f + magnitude) * e) * 1.5f + 0.07f;
            VectorShapes::silicon (w).store (scratch.values + k);
        }

        // Passes the shaper's output z on as it is; the lift, which process applies in its Silicon
        // branch, happens inside the output stage.
        outputStage<numCircuits, true> (state, block, scratch, n);
    }

    // Tube: the second stage's sag envelope feeds back through its shaper, so from the
    // coupling on the circuits run side by side in the lanes of one Float4, sample by sample.
    template <int numCircuits>
    static void tube (FuzzCircuit** state, float** block, BlockScratch& scratch, int n) noexcept
    {
        {
            Fields<numCircuits> inputState (state, &FuzzCircuit::inputState);
            const Fields<numCircuits> inputCoeff (state, &FuzzCircuit::inputCoeff);
            Fields<numCircuits> biasState (state, &FuzzCircuit::biasState);
            const Fields<numCircuits> biasAttack (state, &FuzzCircuit::biasAttack);
            const Fields<numCircuits> biasRelease (state, &FuzzCircuit::biasRelease);

            // The bias envelope depends on its own past but not on the shaper's output, so this
            // loop can run over the whole stretch first and leave the shaper to the vector pass
            // below.
            for (int i = 0; i < n; ++i)
            {
                for (int c = 0; c < numCircuits; ++c)
                {
                    const auto x = block[c][i];
                    inputState[c] = (inputState[c] - x) * inputCoeff.values[c] + x;
                    const auto h = (x - inputState[c]) * scratch.roots[i * numCircuits + c];

                    const auto l = -0.54f * biasState[c] + (h - 0.22f);
                    const auto p = std::max (l, 0.0f);
                    const auto biasK = p <= biasState[c] ? biasRelease.values[c] : biasAttack.values[c];
                    biasState[c] = (biasState[c] - p) * biasK + p;
                    // Stores the value computed with the envelope from before its update, as
                    // process does.
                    scratch.values[i * numCircuits + c] = l;
                }
            }

            inputState.storeTo (state, &FuzzCircuit::inputState);
            biasState.storeTo (state, &FuzzCircuit::biasState);
        }

        const auto firstOffset = tubeFirstOffset;
        forEachFour (scratch.values, (n * numCircuits + 3) & ~3,
                     [firstOffset] (Float4 l) { return VectorShapes::tube (l) + firstOffset; });

        // Lanes of group g hold circuits 4g ... 4g + 3; lanes past the last circuit
        // carry harmless copies of neighbouring values and are never written back.
        constexpr int groups = (numCircuits + 3) / 4;
        // Five circuits need two groups and eight lanes. The spare lanes are zero while the fields
        // are gathered, so their coefficients and states start at zero.
        float lanes[(size_t) groups * 4] {};

        // Collects one field from all circuits into registers, four circuits to each.
        const auto gather = [&lanes, state] (float FuzzCircuit::* field, Float4* out)
        {
            for (int c = 0; c < numCircuits; ++c)
                lanes[c] = state[c]->*field;

            for (int g = 0; g < groups; ++g)
                out[g] = Float4::load (lanes + 4 * g);
        };

        // The reverse of gather. Only the first numCircuits lanes go back to circuits.
        const auto scatter = [&lanes, state] (float FuzzCircuit::* field, const Float4* values)
        {
            for (int g = 0; g < groups; ++g)
                values[g].store (lanes + 4 * g);

            for (int c = 0; c < numCircuits; ++c)
                state[c]->*field = lanes[c];
        };

        Float4 couplingCoeff[(size_t) groups], couplingState[(size_t) groups], sagAttack[(size_t) groups], sagRelease[(size_t) groups], sagState[(size_t) groups];
        Float4 dcCoeff[(size_t) groups], dcState[(size_t) groups], outputCoeff[(size_t) groups], outputState[(size_t) groups];
        gather (&FuzzCircuit::couplingCoeff, couplingCoeff);
        gather (&FuzzCircuit::couplingState, couplingState);
        gather (&FuzzCircuit::sagAttack, sagAttack);
        gather (&FuzzCircuit::sagRelease, sagRelease);
        gather (&FuzzCircuit::sagState, sagState);
        gather (&FuzzCircuit::dcCoeff, dcCoeff);
        gather (&FuzzCircuit::dcState, dcState);
        gather (&FuzzCircuit::outputCoeff, outputCoeff);
        gather (&FuzzCircuit::outputState, outputState);
        const auto secondOffset = Float4::broadcast (tubeSecondOffset);

        for (int i = 0; i < n; ++i)
        {
            // The groups' feedback loops are independent and overlap in the processor.
            for (int g = 0; g < groups; ++g)
            {
                // Values are stored circuit by circuit for each sample, so four neighbours are
                // four circuits. With three circuits, lane 3 holds the next sample's circuit 0 and
                // is ignored.
                const auto a = Float4::load (scratch.values + i * numCircuits + 4 * g);
                const auto r = Float4::load (scratch.roots + i * numCircuits + 4 * g);
                couplingState[g] = (couplingState[g] - a) * couplingCoeff[g] + a;
                const auto e = a - couplingState[g];

                const auto q = sagState[g];
                const auto v = ((r * e) * 1.2f) * (1.0f / (0.6f * q + 1.0f)) - 0.2f;
                const auto f = VectorShapes::tube (v) + secondOffset;
                const auto m = abs (f);
                // Each lane picks its own coefficient, so one circuit can be in attack while
                // another is in release. q is the value that v was computed from, and it must not
                // be reloaded in between.
                sagState[g] = (q - m) * select (m <= q, sagRelease[g], sagAttack[g]) + m;

                const auto y = f * 1.3f;
                dcState[g] = (dcState[g] - y) * dcCoeff[g] + y;
                const auto d = y - dcState[g];
                outputState[g] = (outputState[g] - d) * outputCoeff[g] + d;
                // lanes serves as the output buffer here, which is fine because the gathered
                // fields already live in registers.
                outputState[g].store (lanes + 4 * g);
            }

            for (int c = 0; c < numCircuits; ++c)
                block[c][i] = lanes[c];
        }

        // Only the states changed in the loop above are written back; the input and bias states
        // were stored after the first loop.
        scatter (&FuzzCircuit::couplingState, couplingState);
        scatter (&FuzzCircuit::sagState, sagState);
        scatter (&FuzzCircuit::dcState, dcState);
        scatter (&FuzzCircuit::outputState, outputState);
    }
};

// Processes the samples in place, each circuit with its own buffer and its own drive per sample.
// The three pointer arrays need numCircuits entries and every circuit must have been prepared with
// the same type. The states continue from one call to the next.
void FuzzCircuit::processBlock (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives,
                                int numCircuits, int numSamples) noexcept
{
    switch (numCircuits)
    {
        case 1: FuzzCircuitBlockRunner::run<1> (circuits, samples, drives, numSamples); break;
        case 2: FuzzCircuitBlockRunner::run<2> (circuits, samples, drives, numSamples); break;
        case 3: FuzzCircuitBlockRunner::run<3> (circuits, samples, drives, numSamples); break;
        case 4: FuzzCircuitBlockRunner::run<4> (circuits, samples, drives, numSamples); break;
        case 5: FuzzCircuitBlockRunner::run<5> (circuits, samples, drives, numSamples); break;
        case 6: FuzzCircuitBlockRunner::run<6> (circuits, samples, drives, numSamples); break;
        case 7: FuzzCircuitBlockRunner::run<7> (circuits, samples, drives, numSamples); break;
        case 8: FuzzCircuitBlockRunner::run<8> (circuits, samples, drives, numSamples); break;
        // A count outside 1 ... 8 leaves samples and states untouched.
        default: break;
    }
}
