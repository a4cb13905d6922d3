// The block kernels for AVX-512 (F, CD, DQ, BW and VL). This file alone is compiled
// with those instructions enabled; it runs only where the processor has them.
#include "SimdKernels.h"
#include "dsp/autogain/KWeightingBlock.h"
#include "dsp/autogain/ModelVoiceBlock.h"
#include "dsp/circuit/FuzzCircuitBlock.h"

const SimdKernels& avx512SimdKernels() noexcept
{
    using Arch = xsimd::avx512bw;
    using SagArch = xsimd::fma3<xsimd::avx2>;   // the Tube sag loop's eight lanes
    static constexpr SimdKernels kernels { SimdKernels::Level::avx512, "avx512", &FuzzCircuitBlock<Arch, SagArch>::run,
                                           &ModelVoiceBlock<Arch>::run, &KWeightingBlock<Arch>::run };
    return kernels;
}
