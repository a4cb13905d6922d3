#pragma once

// a * b + c, c - a * b and a * b - c in the lanes of AVX-512 batches, for float and
// double (FusedAvx512Probe.cpp).
namespace FusedAvx512Probe
{
    template <typename T>
    T multiplyAdd (T a, T b, T c);

    template <typename T>
    T negatedMultiplyAdd (T a, T b, T c);

    template <typename T>
    T multiplySubtract (T a, T b, T c);
}
