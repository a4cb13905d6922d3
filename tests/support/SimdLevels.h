#pragma once

#include "dsp/simd/SimdKernels.h"

#include <vector>

// The SIMD levels of the block kernels this build and this processor can run, for
// tests that must hold on each of them.
namespace SimdLevels
{
    inline std::vector<SimdKernels::Level> available()
    {
        std::vector<SimdKernels::Level> levels;

        for (auto level : { SimdKernels::Level::scalar, SimdKernels::Level::baseline, SimdKernels::Level::avx2,
                             SimdKernels::Level::avx512 })
            if (SimdKernels::isAvailable (level))
                levels.push_back (level);

        return levels;
    }

    // Uses one level while it lives, then the widest again.
    struct Use
    {
        explicit Use (SimdKernels::Level level) { SimdKernels::use (level); }
        ~Use() { SimdKernels::use (SimdKernels::widest()); }
        Use (const Use&) = delete;
        Use& operator= (const Use&) = delete;
    };
}
