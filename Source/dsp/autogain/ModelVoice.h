#pragma once

#include "BandEnergies.h"
#include "KWeighting.h"
#include "dsp/circuit/FuzzCircuit.h"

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
    void accumulate (float y, double decimation) noexcept;

    // accumulate() for several voices over their circuits' outputs (outputs[v][0 ... n - 1]
    // for voice v): the same arithmetic, the voices' double-precision weighting
    // filters side by side in SIMD lanes (see SimdKernels). Where steps end inside
    // the block, the sums of each step are handed out as StepEnds describes.
    static void accumulateBlock (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                                 double decimation, const StepEnds& steps = {}) noexcept;

    // Moves the sums of the step that ends here into a step's record.
    void takeSums (BandEnergies& into) noexcept
    {
        into = sums;
        sums = {};
    }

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
