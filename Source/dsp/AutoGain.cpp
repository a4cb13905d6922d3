#include "AutoGain.h"

void AutoGain::reset (double sampleRate) noexcept
{
    model.prepare (sampleRate);
    controller.prepare (sampleRate);
}

AutoGain::SampleOutput AutoGain::processSample (const SampleInput& input) noexcept
{
    model.measure (input.cleanInput, input.eqInput, input.eqAmount, input.fuzzInput, input.inputEqActive,
                   input.dry, input.wet, input.numChannels, controller.trackingActive);

    model.stepSamples += 1.0;

    if (model.stepSamples >= stepLength)
    {
        model.flush();
        controller.step (model, input.mode, input.fuzz, input.lowGain, input.highGain);
    }

    SampleOutput output;
    output.gain = controller.nextGain (model, input.enabled);
    output.mixCorrection = controller.mixCorrection (input.mix, input.volume);
    return output;
}
