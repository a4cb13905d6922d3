#include "ModelVoice.h"

#include <cmath>

void ModelVoice::prepare (int type, double analysisRate, float linearDrive) noexcept
{
    circuit.prepare (type, analysisRate);
    lowCoeff = (float) std::exp (-4084.070449666731 / analysisRate);  // 650 Hz
    highCoeff = (float) std::exp (-8168.140899333462 / analysisRate); // 1300 Hz
    lowState = highState = 0.0f;
    lowWeighting.prepare (analysisRate);
    highWeighting.prepare (analysisRate);
    drive = linearDrive;
    sums = reference = candidate = {};
}
