#pragma once

// One equaliser parameter followed by two cascaded one-pole smoothers.
// Frequencies and the mid-band Q glide in the natural-log domain, so a
// frequency step sweeps through the intermediate values geometrically.
struct EqGlide
{
    float raw = 0.0f;           // last parameter value taken over
    bool moving = false;        // true until both stages have settled on the target
    double target = 0.0;        // ln (raw) in the log domain, else raw
    double stage1 = 0.0;
    double stage2 = 0.0;        // the glided value (in the log domain, its logarithm)
    double coefficient = 1.0;   // per-sample smoothing coefficient
    bool logDomain = false;

    // Both stages per sample at 1 - exp (-1 / (timeConstant * sampleRate)).
    static double coefficientFor (double sampleRate) noexcept;

    // Jumps straight to a value, without gliding.
    void snapTo (float value) noexcept;

    // Takes over a new parameter value as the glide target; the stages carry on
    // from where they are. A NaN value or NaN raw always counts as a change.
    void retarget (float value) noexcept;

    // Advances both stages by one sample. Returns true while still moving.
    bool step() noexcept;

    // The glided value in the parameter's own units.
    double value() const noexcept;

    static constexpr double timeConstantSeconds = 0.006;
    static constexpr double settleThreshold = 1.0e-5;

private:
    double toDomain (float value) const noexcept;
};
