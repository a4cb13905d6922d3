/*
 * Smooths one parameter: retarget moves the goal, step lets stage1 chase it and stage2 chase
 * stage1, and value converts back from the domain.
 */
#include "EqGlide.h"

#include <cmath>

double EqGlide::coefficientFor (double sampleRate) noexcept
{
    // At 48000 Hz, 6 ms is 288 samples, giving about 0.00347.
    return 1.0 - std::exp (-1.0 / (timeConstantSeconds * sampleRate));
}

double EqGlide::toDomain (float value) const noexcept
{
    return logDomain ? std::log ((double) value) : (double) value;
}

void EqGlide::snapTo (float value) noexcept
{
    raw = value;
    target = toDomain (value);
    stage1 = target;
    stage2 = target;
    moving = false;
}

void EqGlide::retarget (float value) noexcept
{
    if (value == raw) // false when either is NaN, which then counts as a change
        return;

    raw = value;
    target = toDomain (value);
    moving = true;
}

bool EqGlide::step() noexcept
{
    stage1 += (target - stage1) * coefficient;
    stage2 += (stage1 - stage2) * coefficient;

    // Both stages must be close, as stage2 lags. In the log domain the threshold is relative: 0.01
    // Hz at 1000 Hz.
    if (std::abs (target - stage1) < settleThreshold && std::abs (target - stage2) < settleThreshold)
    {
        stage1 = target;
        stage2 = target;
        moving = false;
    }

    return moving;
}

double EqGlide::value() const noexcept
{
    return logDomain ? std::exp (stage2) : stage2;
}
