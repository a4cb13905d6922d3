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

    float multiplyAdd (float a, float b, float c)
    {
        return fused::fma (Lanes<float> (a), Lanes<float> (b), Lanes<float> (c)).get (0);
    }

    float negatedMultiplyAdd (float a, float b, float c)
    {
        return fused::fnma (Lanes<float> (a), Lanes<float> (b), Lanes<float> (c)).get (0);
    }

    float multiplySubtract (float a, float b, float c)
    {
        return fused::fms (Lanes<float> (a), Lanes<float> (b), Lanes<float> (c)).get (0);
    }

    double multiplyAdd (double a, double b, double c)
    {
        return fused::fma (Lanes<double> (a), Lanes<double> (b), Lanes<double> (c)).get (0);
    }

    double negatedMultiplyAdd (double a, double b, double c)
    {
        return fused::fnma (Lanes<double> (a), Lanes<double> (b), Lanes<double> (c)).get (0);
    }

    double multiplySubtract (double a, double b, double c)
    {
        return fused::fms (Lanes<double> (a), Lanes<double> (b), Lanes<double> (c)).get (0);
    }
}
