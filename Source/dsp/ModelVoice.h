#pragma once

#include "BandEnergies.h"
#include "FuzzCircuit.h"
#include "KWeighting.h"

// One voice of the auto gain's loudness model: a fuzz circuit at the analysis rate
// followed by the two branches of the tone control (650 Hz low-pass, and the input
// minus a 1300 Hz low-pass), each K-weighted, with their energies accumulated per
// controller step and averaged by the controller.
struct ModelVoice
{
    // Prepares the circuit for a fuzz type at the analysis rate (Hz), designs the
    // filters, sets the drive (linear gain) and clears all three energy sets.
    void prepare (int type, double analysisRate, float linearDrive) noexcept;

    // Runs one decimated sample through the voice; each decimated sample stands for
    // `decimation` base-rate samples in the sums.
    void process (float u, double decimation) noexcept
    {
        accumulate (circuit.process (u, drive), decimation);
    }

    // The part of process() after the circuit: y is the circuit's output.
    void accumulate (float y, double decimation) noexcept
    {
        lowState = (lowState - y) * lowCoeff + y;
        highState = (highState - y) * highCoeff + y;
        const float h = y - highState;
        const double kl = lowWeighting.process ((double) lowState);
        const double kh = highWeighting.process ((double) h);
        sums.low += decimation * (kl * kl);
        sums.high += decimation * (kh * kh);
        sums.cross += decimation * kl * kh;
    }

    // accumulate() for two voices side by side over their circuits' outputs ya and yb
    // (n samples each): the same arithmetic, the two voices' double-precision
    // weighting filters in the two lanes of one register.
    static void accumulatePair (ModelVoice& a, ModelVoice& b, const float* ya, const float* yb, int n,
                                double decimation) noexcept;

    // set += weight * (sums / samples - set), component by component.
    void average (BandEnergies& set, double weight, double samples) const noexcept
    {
        set.low += weight * (sums.low / samples - set.low);
        set.high += weight * (sums.high / samples - set.high);
        set.cross += weight * (sums.cross / samples - set.cross);
    }

    FuzzCircuit circuit;
    float lowCoeff = 0.0f, lowState = 0.0f;
    float highCoeff = 0.0f, highState = 0.0f;
    KWeighting lowWeighting, highWeighting;
    float drive = 1.0f;
    BandEnergies sums, reference, candidate;
};
