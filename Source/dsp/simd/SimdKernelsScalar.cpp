// The scalar kernels: one circuit and one sample at a time, the reference arithmetic.
// Like the other kernel files, this one knows the circuits and the voices; the
// dispatch in SimdKernels.cpp knows only the kernel tables.
#include "SimdKernels.h"
#include "dsp/autogain/KWeighting.h"
#include "dsp/autogain/ModelVoice.h"
#include "dsp/circuit/FuzzCircuit.h"

const SimdKernels& scalarSimdKernels() noexcept
{
    static constexpr SimdKernels kernels {
        SimdKernels::Level::scalar, "scalar",
        [] (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives, bool constantDrives,
            int numCircuits, int numSamples) noexcept
        {
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < numCircuits; ++c)
                    samples[c][i] = circuits[c]->process (samples[c][i], drives[c][constantDrives ? 0 : i]);
        },
        [] (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n, double decimation,
            const StepEnds& steps) noexcept
        {
            for (int v = 0; v < numVoices; ++v)
            {
                for (int i = 0, k = 0; i <= n; ++i)
                {
                    for (; k < steps.count && steps.ends[k] == i; ++k)
                        voices[v]->takeSums (steps.sums[k * numVoices + v]);

                    if (i < n)
                        voices[v]->accumulate (outputs[v][i], decimation);
                }
            }
        },
        [] (KWeighting* const* filters, const float* const* in, double* const* out, int numFilters, int numSamples) noexcept
        {
            for (int f = 0; f < numFilters; ++f)
                for (int i = 0; i < numSamples; ++i)
                    out[f][i] = filters[f]->process ((double) in[f][i]);
        }
    };

    return kernels;
}
