#include "EqBiquad.h"

void EqBiquad::setStatic (const EqCoefficients<float>& coefficients) noexcept
{
    b0 = coefficients.b0;
    b1 = coefficients.b1;
    b2 = coefficients.b2;
    a1 = coefficients.a1;
    a2 = coefficients.a2;
}

void EqBiquad::prepare (const EqCoefficients<float>& coefficients) noexcept
{
    setStatic (coefficients);
    s1 = s2 = 0.0f;
    x1 = x2 = y1 = y2 = 0.0;
    gliding = false;
}

void EqBiquad::setGliding (const EqCoefficients<double>& coefficients) noexcept
{
    g0 = coefficients.b0;
    g1 = coefficients.b1;
    g2 = coefficients.b2;
    g3 = coefficients.a1;
    g4 = coefficients.a2;
    gliding = true;
}

void EqBiquad::handOver (const EqCoefficients<float>& coefficients) noexcept
{
    setStatic (coefficients);

    // The state a transposed-direct-form-II section holds after having produced
    // y1 from x1, with x2 and y2 before them.
    const double b1d = b1, b2d = b2, a1d = a1, a2d = a2;
    // Unrolls secondOrder: s1 is b1 * x1 - a1 * y1 plus the previous s2, which was b2 * x2 - a2 *
    // y2.
    s1 = (float) (b1d * x1 + b2d * x2 - a1d * y1 - a2d * y2);
    s2 = (float) (b2d * x1 - a2d * y1);
    gliding = false;
}
