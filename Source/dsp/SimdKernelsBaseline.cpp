// The block kernels for the target's baseline SIMD (SSE2 on x86-64, NEON on ARM64).
#include "FuzzCircuitBlock.h"
#include "ModelVoiceBlock.h"
#include "SimdKernels.h"

const SimdKernels& baselineSimdKernels() noexcept
{
    using Arch = xsimd::default_arch;
    static constexpr SimdKernels kernels { SimdKernels::Level::baseline, Arch::name(), &FuzzCircuitBlock<Arch>::run,
                                           &ModelVoiceBlock<Arch>::run };
    return kernels;
}
