// The block kernels for the target's baseline SIMD (SSE2 on x86-64, NEON on ARM64).
#include "SimdKernels.h"
#include "dsp/autogain/KWeightingBlock.h"
#include "dsp/autogain/ModelVoiceBlock.h"
#include "dsp/circuit/FuzzCircuitBlock.h"

const SimdKernels& baselineSimdKernels() noexcept
{
    using Arch = xsimd::default_arch;
    static constexpr SimdKernels kernels { SimdKernels::Level::baseline, Arch::name(), &FuzzCircuitBlock<Arch, Arch>::run,
                                           &ModelVoiceBlock<Arch>::run, &KWeightingBlock<Arch>::run };
    return kernels;
}
