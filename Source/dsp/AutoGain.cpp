/*
 * Runs the automatic gain over a chunk: the model measures each sample, the controller updates its
 * state once enough samples have gathered, and both outputs for that sample are then read from the
 * controller.
 */
#include "AutoGain.h"

void AutoGain::reset (double sampleRate) noexcept
{
    model.prepare (sampleRate);
    controller.prepare (sampleRate);
}

void AutoGain::process (const Signals& signals, const Settings& settings, float* gains, float* mixCorrections) noexcept
{
    const auto numChannels = signals.numChannels;

    for (int i = 0; i < signals.numSamples; ++i)
    {
        float dry[2] {};
        float wet[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            dry[ch] = signals.dry[ch][i];
            wet[ch] = signals.wet[ch][i];
        }

        model.measure (signals.cleanInput[i], signals.eqInput[i], signals.eqAmount[i], signals.fuzzInput[i],
                       settings.inputEqActive, dry, wet, numChannels, controller.trackingActive);

        model.stepSamples += 1.0;

        if (model.stepSamples >= stepLength)
        {
            // Flushing comes before the step, so the controller reads a model that includes the
            // sample just measured.
            model.flush();
            controller.step (model, settings.mode, settings.fuzz[i], settings.lowGain[i], settings.highGain[i]);
        }

        // Read after a possible step, so a new controller state already applies to this sample.
        gains[i] = controller.nextGain (model, settings.enabled);
        mixCorrections[i] = controller.mixCorrection (settings.mix[i], settings.volume[i]);
    }

    // The model voices' queued samples, so that the model is complete between chunks.
    model.flush();
}
