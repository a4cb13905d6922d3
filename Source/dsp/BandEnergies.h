#pragma once

// K-weighted energies of a model voice's two tone branches: the low-pass branch,
// the high branch and the sum of their products. With branch gains gL and gH the
// tone output's energy is gL^2 low + gH^2 high + 2 gL gH cross.
struct BandEnergies
{
    double low = 0.0;
    double high = 0.0;
    double cross = 0.0;

    // gL^2 low + gH^2 high + 2 gL gH cross.
    double energy (double lowGain, double highGain) const noexcept
    {
        return lowGain * lowGain * low + highGain * highGain * high + 2.0 * lowGain * highGain * cross;
    }
};
