/*
 * Turns chunks of audio into one gain and one mix correction per sample. process cuts a chunk into
 * stretches the model can take, and each stretch again at controller steps. Within a cut the model
 * measures first and the controller then reads it, so gains rest on samples already measured.
 * reset must come first, to prepare both parts for the same rate.
 */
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

        // From one controller step to the next: the model measures the samples, the
        // step runs after the last one is measured, and that sample's gain and mix
        // correction come after the step.
        for (int i = start; i < end;)
        {
            // stepSamples carries over between chunks, so a step can fall anywhere in a stretch.
            // The minimum of 1 keeps the loop advancing.
            const auto untilStep = std::max (1, stepLength - (int) model.stepSamples);
            const auto to = std::min (end, i + untilStep);
            model.measure (i - start, to - start, signals.cleanInput + start, signals.eqInput + start,
                           signals.eqAmount + start, settings.inputEqActive, dryLines, wetLines, numChannels,
                           controller.trackingActive);

            const auto stepDue = model.stepSamples >= stepLength;
            // With 10 samples left to a step and i at 0, to is 10: samples 0 to 8 get their gains
            // here, and sample 9 after the step. The range is empty if only one sample was
            // measured.
            const auto beforeStep = stepDue ? to - 1 : to;
            controller.nextGains (model, i - start, beforeStep - start, settings.enabled, gains + start);
            controller.mixCorrections (settings.mix + start, settings.volume + start, i - start, beforeStep - start,
                                       mixCorrections + start);

            if (stepDue)
            {
                // Queued samples have to be in the sums before takeStepSums collects them for the
                // step.
                model.flush();
                model.takeStepSums();
                const auto last = to - 1;
                controller.step (model, settings.mode, settings.fuzz[last], settings.lowGain[last], settings.highGain[last]);
                controller.nextGains (model, last - start, to - start, settings.enabled, gains + start);
                controller.mixCorrections (settings.mix + start, settings.volume + start, last - start, to - start,
                                           mixCorrections + start);
            }

            i = to;
        }

        model.endStretch();
    }

    // The tracking voices' queued samples, so that the model is complete between chunks.
    model.flush();
}
