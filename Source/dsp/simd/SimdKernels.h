#pragma once

class FuzzCircuit;
class KWeighting;
struct ModelVoice;
struct StepEnds;

// The block kernels of the signal chain, compiled once per instruction set from
// the same templates: plain scalar code, the baseline SIMD of the target (SSE2 on
// any x86-64, NEON on ARM64) and, on x86-64, AVX2 with FMA and AVX-512. Which ones are built
// is set by the VELMORANT_SIMD build option; the widest one the processor runs is
// chosen once, when the library loads.
struct SimdKernels
{
    enum class Level
    {
        scalar,     // the one-sample-at-a-time reference arithmetic, nothing wider
        baseline,   // SSE2 or NEON: four lanes
        avx2,       // AVX2 and FMA: eight lanes
        avx512      // AVX-512 (F, CD, DQ, BW, VL): sixteen lanes
    };

    Level level;
    const char* name;

    // FuzzCircuit::processBlock.
    void (*runCircuits) (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives,
                         bool constantDrives, int numCircuits, int numSamples) noexcept;

    // ModelVoice::accumulateBlock.
    void (*accumulateVoices) (ModelVoice* const* voices, const float* const* outputs, int numVoices, int n,
                              double decimation, const StepEnds& steps) noexcept;

    // KWeighting::processBlock.
    void (*weighLoudness) (KWeighting* const* filters, const float* const* in, double* const* out, int numFilters,
                           int numSamples) noexcept;

    // The kernels in use.
    static const SimdKernels& active() noexcept;

    // True if this build has the level's kernels and this processor can run them.
    static bool isAvailable (Level level) noexcept;

    // For tests and benchmarks: switches every later block call to the kernels of a
    // level, if available (returns false and changes nothing otherwise). Never call
    // it while audio is processed.
    static bool use (Level level) noexcept;

    // The widest available level.
    static Level widest() noexcept;
};

// The kernels of each instruction set, defined in SimdKernelsScalar.cpp,
// SimdKernelsBaseline.cpp, SimdKernelsAvx2.cpp and SimdKernelsAvx512.cpp; only those
// this build has exist.
const SimdKernels& scalarSimdKernels() noexcept;
const SimdKernels& baselineSimdKernels() noexcept;
const SimdKernels& avx2SimdKernels() noexcept;
const SimdKernels& avx512SimdKernels() noexcept;
