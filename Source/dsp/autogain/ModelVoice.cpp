/*
 * Splits a fuzz circuit's output into two tone branches, weights each and adds their energies to
 * the voice's running sums, one sample at a time or for many voices through the SIMD kernels.
 */
#include "ModelVoice.h"

#include "VoiceStages.h"
#include "dsp/simd/SimdKernels.h"

#include <cmath>

void ModelVoice::prepare (int type, double analysisRate, float linearDrive) noexcept
{
    circuit.prepare (type, analysisRate);
    // The share of the state kept per sample is exp (-2 pi f / rate): 650 Hz at a rate of 22050 Hz
    // gives about 0.831.
    lowCoeff = (float) std::exp (-4084.070449666731 / analysisRate);  // 650 Hz
    highCoeff = (float) std::exp (-8168.140899333462 / analysisRate); // 1300 Hz
    lowState = highState = 0.0f;
    lowWeighting.prepare (analysisRate);
    highWeighting.prepare (analysisRate);
    drive = linearDrive;
    sums = reference = candidate = {};
}

void ModelVoice::accumulate (float y, double decimation) noexcept
{
    const float low = voice::lowBranch (y, lowState, lowCoeff);
    const float high = voice::highBranch (y, highState, highCoeff);
    const double kl = lowWeighting.process ((double) low);
    const double kh = highWeighting.process ((double) high);
    voice::addEnergies (sums.low, sums.high, sums.cross, kl, kh, decimation);
}

void ModelVoice::accumulateBlock (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                                  double decimation, const StepEnds& steps) noexcept
{
    // An empty block (n of 0) still goes through, since a step can end at sample 0 and its sums
    // must be handed out.
    if (numVoices > 0 && n >= 0)
        SimdKernels::active().accumulateVoices (voices, outputs, numVoices, n, decimation, steps);
}
