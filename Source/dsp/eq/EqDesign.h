#pragma once

// Normalised biquad coefficients (a0 divided out) of one equaliser band:
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
template <typename Value>
struct EqCoefficients
{
    Value b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Shelf and peaking designs of the classic audio-EQ cookbook, the shelves with a
// Q of 0.707. The static path designs in single precision, the gliding path in
// double; both limit the high shelf to 0.45 x the sample rate and every
// frequency to at least 2 Hz.
namespace EqDesign
{
    enum Band
    {
        lowShelf = 0,
        peak = 1,
        highShelf = 2
    };

    // gainDb in dB, frequency in Hz, q only used by the peak.
    EqCoefficients<float> designStatic (int band, float gainDb, float frequency, float q, double sampleRate) noexcept;
    EqCoefficients<double> designGliding (int band, double gainDb, double frequency, double q, double sampleRate) noexcept;
}
