#include "AutoGain.h"

#include <algorithm>

void AutoGain::reset (double sampleRate) noexcept
{
    model.prepare (sampleRate);
    controller.prepare (sampleRate);
}

void AutoGain::process (const Signals& signals, const Settings& settings, float* gains, float* mixCorrections) noexcept
{
    const auto numChannels = signals.numChannels;

    for (int start = 0; start < signals.numSamples; start += LoudnessModel::maxStretch)
    {
        const auto end = std::min (start + LoudnessModel::maxStretch, signals.numSamples);
        const float* dryLines[2] {};
        const float* wetLines[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            dryLines[ch] = signals.dry[ch] + start;
            wetLines[ch] = signals.wet[ch] + start;
        }

        model.beginStretch (signals.fuzzInput + start, dryLines, wetLines, numChannels, end - start);

        for (int i = start; i < end; ++i)
        {
            float dry[2] {};
            float wet[2] {};

            for (int ch = 0; ch < numChannels; ++ch)
            {
                dry[ch] = signals.dry[ch][i];
                wet[ch] = signals.wet[ch][i];
            }

            model.measure (i - start, signals.cleanInput[i], signals.eqInput[i], signals.eqAmount[i],
                           settings.inputEqActive, dry, wet, numChannels, controller.trackingActive);

            model.stepSamples += 1.0;

            if (model.stepSamples >= stepLength)
            {
                model.flush();
                model.takeStepSums();
                controller.step (model, settings.mode, settings.fuzz[i], settings.lowGain[i], settings.highGain[i]);
            }

            gains[i] = controller.nextGain (model, settings.enabled);
            mixCorrections[i] = controller.mixCorrection (settings.mix[i], settings.volume[i]);
        }

        model.endStretch();
    }

    // The tracking voices' queued samples, so that the model is complete between chunks.
    model.flush();
}
