# SIMD kernels: the signal chain's block kernels are compiled once per instruction
# set from the same templates (Source/dsp/simd/SimdKernels*.cpp), and the widest one the
# processor runs is chosen at run time.
#   auto      scalar, the target's baseline (SSE2 / NEON) and, on x86-64, AVX2 + FMA and
#             AVX-512 (F, CD, DQ, BW, VL)
#   baseline  scalar and the baseline only
#   scalar    the plain one-sample-at-a-time arithmetic only
set(VELMORANT_SIMD "auto" CACHE STRING "SIMD kernels to build: auto, baseline or scalar")
set_property(CACHE VELMORANT_SIMD PROPERTY STRINGS auto baseline scalar)

if(NOT VELMORANT_SIMD MATCHES "^(auto|baseline|scalar)$")
    message(FATAL_ERROR "VELMORANT_SIMD must be auto, baseline or scalar, not '${VELMORANT_SIMD}'")
endif()

find_path(VELMORANT_XSIMD_INCLUDE_DIR xsimd/xsimd.hpp REQUIRED)

set(velmorant_simd_dispatch "${VELMORANT_ROOT}/Source/dsp/simd/SimdKernels.cpp")
set(velmorant_simd_definitions "")

if(NOT VELMORANT_SIMD STREQUAL "scalar")
    list(APPEND VELMORANT_DSP_SOURCES "${VELMORANT_ROOT}/Source/dsp/simd/SimdKernelsBaseline.cpp")
    list(APPEND velmorant_simd_definitions VELMORANT_SIMD_BASELINE=1)
endif()

if(VELMORANT_SIMD STREQUAL "auto" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(velmorant_avx2_source "${VELMORANT_ROOT}/Source/dsp/simd/SimdKernelsAvx2.cpp")
    set(velmorant_avx512_source "${VELMORANT_ROOT}/Source/dsp/simd/SimdKernelsAvx512.cpp")
    list(APPEND VELMORANT_DSP_SOURCES "${velmorant_avx2_source}" "${velmorant_avx512_source}")
    list(APPEND velmorant_simd_definitions VELMORANT_SIMD_AVX2=1 VELMORANT_SIMD_AVX512=1)

    # Neither file contracts multiplications and additions into FMAs on its own, so the
    # single-precision filters round as the scalar code does.
    if(MSVC)
        set_source_files_properties("${velmorant_avx2_source}" PROPERTIES COMPILE_OPTIONS "/arch:AVX2")
        set(VELMORANT_AVX512_OPTIONS "/arch:AVX512")
        set_source_files_properties("${velmorant_avx512_source}" PROPERTIES COMPILE_OPTIONS "${VELMORANT_AVX512_OPTIONS}")
    else()
        set_source_files_properties("${velmorant_avx2_source}" PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-ffp-contract=off")
        set(VELMORANT_AVX512_OPTIONS "-mavx512f;-mavx512cd;-mavx512dq;-mavx512bw;-mavx512vl;-mfma;-ffp-contract=off")
        set_source_files_properties("${velmorant_avx512_source}" PROPERTIES COMPILE_OPTIONS "${VELMORANT_AVX512_OPTIONS}")
    endif()

    # GCC orders these kernels' instructions before it allocates registers as well, so
    # that the chains of two batches shaped side by side interleave (the processor's
    # window alone overlaps little of them); registers are plenty at these widths.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_property(SOURCE "${velmorant_avx2_source}" "${velmorant_avx512_source}" APPEND PROPERTY COMPILE_OPTIONS
                     "-fschedule-insns;-fsched-pressure")
    endif()
endif()

set_source_files_properties("${velmorant_simd_dispatch}" PROPERTIES COMPILE_DEFINITIONS "${velmorant_simd_definitions}")
