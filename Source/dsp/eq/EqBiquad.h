#pragma once

#include "EqDesign.h"
#include "dsp/simd/Filters.h"

// One second-order section of the equaliser, for one band and one channel.
//
// It runs either a cheap single-precision transposed-direct-form-II path with
// fixed coefficients, or, while its band's parameters glide, a double-precision
// direct-form-I path whose coefficients may change every sample. The last two
// inputs and outputs are kept in both paths, so the static state can be derived
// from them when the glide ends and the switch back is seamless.
struct EqBiquad
{
    // Static path: normalised coefficients and transposed-direct-form-II state.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    // Gliding path: b0, b1, b2, a1, a2 in double.
    double g0 = 0.0, g1 = 0.0, g2 = 0.0, g3 = 0.0, g4 = 0.0;

    // Last two inputs and outputs, kept up to date in both paths.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    bool gliding = false;

    // Sets the static coefficients and clears all state (no gliding).
    void prepare (const EqCoefficients<float>& coefficients) noexcept;

    // Switches to (or stays on) the gliding path with these coefficients.
    void setGliding (const EqCoefficients<double>& coefficients) noexcept;

    // Leaves the gliding path: the new static coefficients take over with the
    // transposed-direct-form-II state that continues the recent history.
    void handOver (const EqCoefficients<float>& coefficients) noexcept;

    float process (float x) noexcept
    {
        double y;

        if (! gliding)
        {
            y = processStatic (x);
        }
        else
        {
            const double in = x;
            y = g0 * in + g1 * x1 + g2 * x2 - g3 * y1 - g4 * y2;
        }

        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return (float) y;
    }

    // The static path alone, without keeping the history: only while not
    // gliding, and the history must be brought up to date before a glide starts.
    float processStatic (float x) noexcept
    {
        return filters::secondOrder (x, b0, b1, b2, a1, a2, s1, s2);
    }

private:
    void setStatic (const EqCoefficients<float>& coefficients) noexcept;
};
