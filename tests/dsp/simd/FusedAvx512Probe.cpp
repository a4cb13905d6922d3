// The fused steps of the AVX-512 lanes, compiled with the AVX-512 kernels' options, for
// the lane tests: each takes every lane from its arguments and gives lane 0. Call them
// only where the processor has AVX-512.
#include "FusedAvx512Probe.h"

#include "dsp/simd/Fused.h"

namespace FusedAvx512Probe
{
    namespace
    {
        template <typename T>
        using Lanes = xsimd::batch<T, xsimd::avx512bw>;
    }

    template <typename T>
    T multiplyAdd (T a, T b, T c)
    {
        return fused::fma (Lanes<T> (a), Lanes<T> (b), Lanes<T> (c)).get (0);
    }

    template <typename T>
    T negatedMultiplyAdd (T a, T b, T c)
    {
        return fused::fnma (Lanes<T> (a), Lanes<T> (b), Lanes<T> (c)).get (0);
    }

    template <typename T>
    T multiplySubtract (T a, T b, T c)
    {
        return fused::fms (Lanes<T> (a), Lanes<T> (b), Lanes<T> (c)).get (0);
    }

    template float multiplyAdd (float, float, float);
    template float negatedMultiplyAdd (float, float, float);
    template float multiplySubtract (float, float, float);
    template double multiplyAdd (double, double, double);
    template double negatedMultiplyAdd (double, double, double);
    template double multiplySubtract (double, double, double);
}
