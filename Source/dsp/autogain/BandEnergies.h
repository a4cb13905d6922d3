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

// Where controller steps end within a block of decimated samples, for voices that run
// the whole block at once: after each voice's first ends[k] samples (ascending, 0 to
// the block's length), its sums so far go to sums[k * numVoices + v] and start again
// from zero.
struct StepEnds
{
    const int* ends = nullptr;
    int count = 0;
    BandEnergies* sums = nullptr;
};
