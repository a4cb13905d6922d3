/*
 * Turns a band's gain, frequency and Q into normalised section coefficients. One template holds
 * the formulas and is instantiated in float for settled bands and in double for gliding ones, so
 * the two results differ only by rounding and a glide can end without a jump in the response.
 */
#include "EqDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace EqDesign
{
namespace
{
    // The numbers differ slightly per precision: the static path works with the
    // float constants, the gliding path with double 2 pi but the float shelf Q
    // and the float high-shelf limit, so both paths agree on what they design.
    struct StaticConstants
    {
        static constexpr float twoPi = 6.2831855f;
        static constexpr float shelfQ = 0.707f;
    };

    struct GlidingConstants
    {
        static constexpr double twoPi = 6.283185307179586;
        static constexpr double shelfQ = (double) 0.707f;
    };

    template <typename Value, typename Constants>
    EqCoefficients<Value> design (int band, Value gainDb, Value frequency, Value q, Value sampleRate,
                                  Value highShelfLimit) noexcept
    {
        const Value one = 1;
        const Value two = 2;

        // A is the square root of the linear gain, because numerator and denominator each
        // contribute one factor of it: +12 dB is a gain of 3.98 and A = 1.995. The floor keeps A
        // above zero when the decibel conversion returns 0, since the peak divides by A.
        const Value A = std::sqrt (std::max (Value (1.0e-15), juce::Decibels::decibelsToGain (gainDb)));

        if (band == highShelf)
            frequency = std::min (frequency, highShelfLimit);

        // The angle per sample, 0.131 for 1000 Hz at 48000 Hz. The 2 Hz floor comes after the
        // high-shelf limit and keeps the sine, and with it the bandwidth term, from vanishing.
        const Value w0 = Constants::twoPi * std::max (two, frequency) / sampleRate;
        const Value c = std::cos (w0);
        const Value s = std::sin (w0);

        Value b0, b1, b2, a0, a1, a2;

        if (band == peak)
        {
            // Divides by q, so a peak needs a nonzero one. Negating the gain turns A into 1 / A,
            // which swaps numerator and denominator: a cut exactly mirrors the boost.
            const Value alpha = s / (two * q);
            b0 = one + alpha * A;
            b1 = -two * c;
            b2 = one - alpha * A;
            a0 = one + alpha / A;
            a1 = -two * c;
            a2 = one - alpha / A;
        }
        else
        {
            const Value beta = std::sqrt (A) * s / Constants::shelfQ;

            if (band == lowShelf)
            {
                // Gain is A * A at 0 Hz and 1 at half the sample rate. The high shelf below is the
                // same design with the signs of c, b1 and a1 flipped.
                b0 = A * ((A + one) - (A - one) * c + beta);
                b1 = two * A * ((A - one) - (A + one) * c);
                b2 = A * ((A + one) - (A - one) * c - beta);
                a0 = (A + one) + (A - one) * c + beta;
                a1 = -two * ((A - one) + (A + one) * c);
                a2 = (A + one) + (A - one) * c - beta;
            }
            else
            {
                b0 = A * ((A + one) + (A - one) * c + beta);
                b1 = -two * A * ((A - one) + (A + one) * c);
                b2 = A * ((A + one) + (A - one) * c - beta);
                a0 = (A + one) - (A - one) * c + beta;
                a1 = two * ((A - one) - (A + one) * c);
                a2 = (A + one) - (A - one) * c - beta;
            }
        }

        // At 0 dB A is 1, the numerator equals the denominator in all three shapes, and the
        // section passes its input through.
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    // The high-shelf limit is the float product in both paths.
    float highShelfLimit (double sampleRate) noexcept
    {
        return 0.45f * (float) sampleRate;
    }
}

EqCoefficients<float> designStatic (int band, float gainDb, float frequency, float q, double sampleRate) noexcept
{
    return design<float, StaticConstants> (band, gainDb, frequency, q, (float) sampleRate, highShelfLimit (sampleRate));
}

EqCoefficients<double> designGliding (int band, double gainDb, double frequency, double q, double sampleRate) noexcept
{
    return design<double, GlidingConstants> (band, gainDb, frequency, q, sampleRate, (double) highShelfLimit (sampleRate));
}
}
