#pragma once

// a * b + c, c - a * b and a * b - c in the lanes of AVX-512 batches (FusedAvx512Probe.cpp).
namespace FusedAvx512Probe
{
    float multiplyAdd (float a, float b, float c);
    float negatedMultiplyAdd (float a, float b, float c);
    float multiplySubtract (float a, float b, float c);
    double multiplyAdd (double a, double b, double c);
    double negatedMultiplyAdd (double a, double b, double c);
    double multiplySubtract (double a, double b, double c);
}
