/*
 * Maps an instruction-set level to its table of block kernels and keeps the table in use. The
 * start-up choice, the availability query and the switch all ask the same lookup, which gives null
 * where the build or the processor lacks a level, so they agree. The chosen table sits in one
 * atomic pointer, filled during static initialisation and read by each request for the active
 * kernels.
 */
#include "SimdKernels.h"

#include <atomic>
#include <initializer_list>

#if VELMORANT_SIMD_AVX2 || VELMORANT_SIMD_AVX512
 #include <xsimd/config/xsimd_cpuid.hpp>
#endif

namespace
{
    const SimdKernels* kernelsFor (SimdKernels::Level level) noexcept
    {
        switch (level)
        {
           #if VELMORANT_SIMD_AVX512
            case SimdKernels::Level::avx512:
            {
                // Its Tube sag loop runs on AVX2 and FMA batches.
                const auto available = xsimd::available_architectures();
                return available.avx512f && available.avx512cd && available.avx512dq && available.avx512bw
                               && available.fma3_avx2
                           ? &avx512SimdKernels()
                           : nullptr;
            }
           #endif
           #if VELMORANT_SIMD_AVX2
            case SimdKernels::Level::avx2:
                return xsimd::available_architectures().fma3_avx2 ? &avx2SimdKernels() : nullptr;
           #endif
           #if VELMORANT_SIMD_BASELINE
            case SimdKernels::Level::baseline:
                return &baselineSimdKernels();
           #endif
            case SimdKernels::Level::scalar:
                return &scalarSimdKernels();
            // Levels left out of the build keep their enumerators, so asking for one lands here.
            default:
                return nullptr;
        }
    }

    SimdKernels::Level widestLevel() noexcept
    {
        // Order matters, as the first hit wins: with AVX2 but no AVX-512, the first lookup gives
        // null and avx2 is returned.
        for (auto level : { SimdKernels::Level::avx512, SimdKernels::Level::avx2, SimdKernels::Level::baseline })
            if (kernelsFor (level) != nullptr)
                return level;

        return SimdKernels::Level::scalar;
    }

    // Chosen when the plug-in's library loads, so that the audio thread's first block
    // finds it ready: no first-use guard and no processor query there.
    std::atomic<const SimdKernels*> activeKernels { kernelsFor (widestLevel()) };
}

const SimdKernels& SimdKernels::active() noexcept
{
    // Needs no null test: both the initial value and later stores are non-null tables.
    return *activeKernels.load (std::memory_order_relaxed);
}

bool SimdKernels::isAvailable (Level level) noexcept
{
    return kernelsFor (level) != nullptr;
}

bool SimdKernels::use (Level level) noexcept
{
    if (const auto* kernels = kernelsFor (level))
    {
        activeKernels.store (kernels, std::memory_order_relaxed);
        return true;
    }

    return false;
}

SimdKernels::Level SimdKernels::widest() noexcept
{
    return widestLevel();
}
