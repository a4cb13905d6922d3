// The block kernels for AVX2 with FMA. This file alone is compiled with those
// instructions enabled; it runs only where the processor has them.
#include "SimdKernels.h"
#include "dsp/autogain/KWeightingBlock.h"
#include "dsp/autogain/ModelVoiceBlock.h"
#include "dsp/circuit/FuzzCircuitBlock.h"

const SimdKernels& avx2SimdKernels() noexcept
{
    using Arch = xsimd::fma3<xsimd::avx2>;
    static constexpr SimdKernels kernels { SimdKernels::Level::avx2, "avx2+fma", &FuzzCircuitBlock<Arch, Arch>::run,
                                           &ModelVoiceBlock<Arch>::run, &KWeightingBlock<Arch>::run };
    return kernels;
}
