#pragma once

// The loudness pre-filter: a high shelf (+4 dB above about 1.7 kHz) followed by a
// 38 Hz high-pass, as two transposed-direct-form-II biquads in double precision.
// Mean-square energy after this filter is what the auto gain calls loudness.
class KWeighting
{
public:
    // Designs both stages for the given rate (Hz) and clears the state.
    void prepare (double rate) noexcept;

    // Clears the filter state, keeping the coefficients.
    void reset() noexcept;

    double process (double x) noexcept
    {
        const double y1 = shelfB0 * x + shelfS1;
        shelfS1 = shelfB1 * x - shelfA1 * y1 + shelfS2;
        shelfS2 = shelfB2 * x - shelfA2 * y1;

        const double y2 = highPassB0 * y1 + highPassS1;
        highPassS1 = highPassB1 * y1 - highPassA1 * y2 + highPassS2;
        highPassS2 = highPassB2 * y1 - highPassA2 * y2;
        return y2;
    }

    double shelfB0 = 1.0, shelfB1 = 0.0, shelfB2 = 0.0, shelfA1 = 0.0, shelfA2 = 0.0;
    double highPassB0 = 1.0, highPassB1 = 0.0, highPassB2 = 0.0, highPassA1 = 0.0, highPassA2 = 0.0;
    double shelfS1 = 0.0, shelfS2 = 0.0;
    double highPassS1 = 0.0, highPassS2 = 0.0;
};
