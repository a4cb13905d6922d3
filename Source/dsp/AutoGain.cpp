#include "AutoGain.h"

void AutoGain::reset (double) noexcept {}

void AutoGain::inputEqEdited (bool) noexcept {}

AutoGain::SampleOutput AutoGain::processSample (const SampleInput&) noexcept
{
    return {};
}
