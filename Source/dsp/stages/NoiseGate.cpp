/*
 * Turns a detector level into a gain per sample, using an open or closed state, a hold counter and
 * an envelope that rises linearly and falls exponentially. The settings are converted to linear
 * thresholds and per-sample steps beforehand, which keeps powers out of the sample loop. reset has
 * to run before processing, since the release coefficient depends on the sample rate it stores.
 * The channels share one envelope and so get the same gain.
 */
#include "NoiseGate.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The thresholds at which the "gate" and "gateFloor" texts read "Off", "0 dB (closed)" and "-inf".
    constexpr float offThreshold = -95.99f;
    constexpr float closedThreshold = -0.01f;
    constexpr float silentFloor = -59.99f;
    constexpr float hysteresis = 0.5011872f;   // -6 dB
}

void NoiseGate::reset (double sampleRate, float threshold, float releaseMs, float floor) noexcept
{
    gateSampleRate = sampleRate;
    gateAttackStep = (float) (1.0 / (0.001 * sampleRate));
    gateHoldSamples = (int) (0.06 * sampleRate);
    gateFloorCoeff = (float) (1.0 - std::exp (-1.0 / (0.02 * sampleRate)));
    // A value no release time takes, so that setParameters recomputes the coefficient for the new
    // rate even if the release is unchanged.
    gateReleaseMs = -1.0f;

    setParameters (threshold, releaseMs, floor);

    gateFloorGain = gateFloorTarget;
    gateOpen = gateDisabled;
    gateGain = gateDisabled ? 1.0f : 0.0f;
    gateHoldCounter = 0;
}

void NoiseGate::setParameters (float threshold, float releaseMs, float floor) noexcept
{
    gateDisabled = threshold <= offThreshold;
    gateClosedSetting = threshold >= closedThreshold;
    gateOpenThreshold = std::pow (10.0f, threshold / 20.0f);
    gateCloseThreshold = gateOpenThreshold * hysteresis;

    if (releaseMs != gateReleaseMs)
    {
        // A multiplier that takes the envelope down by 60 dB in the release time.
        gateReleaseMs = releaseMs;
        // For 100 ms at 48 kHz the exponent is -60 / 96000, so 4800 multiplications give 10^-3, or
        // -60 dB.
        gateReleaseCoeff = (float) std::pow (10.0, -60.0 / ((double) releaseMs / 1000.0 * 20.0 * gateSampleRate));
    }

    gateFloorTarget = floor <= silentFloor ? 0.0f : std::pow (10.0f, floor / 20.0f);
}

float NoiseGate::processSample (float level) noexcept
{
    if (gateDisabled)
    {
        open();
        attack();
    }
    else if (gateClosedSetting)
    {
        gateOpen = false;
        release();
    }
    else
    {
        const auto threshold = gateOpen ? gateCloseThreshold : gateOpenThreshold;

        if (level >= threshold)
        {
            open();
            attack();
        }
        else if (gateOpen)
        {
            // Below the close threshold the gate holds, its envelope still rising.
            if (gateHoldCounter-- >= 2)
            {
                attack();
            }
            else
            {
                gateOpen = false;
                release();
            }
        }
        else
        {
            release();
        }
    }

    if (gateFloorTarget != gateFloorGain)
    {
        gateFloorGain += (gateFloorTarget - gateFloorGain) * gateFloorCoeff;

        // The steps shrink with the distance and may never land on the target, so the last bit is
        // jumped.
        if (std::abs (gateFloorTarget - gateFloorGain) < 1e-6f)
            gateFloorGain = gateFloorTarget;
    }

    // Maps the envelope onto floor ... 1: floor 0.1 and envelope 0.5 give 0.1 + 0.9 * 0.5 = 0.55.
    if (gateGain < 1.0f && gateFloorGain != 0.0f)
        return gateFloorGain + (1.0f - gateFloorGain) * gateGain;

    return gateGain;
}

void NoiseGate::process (const float* const* channels, int numChannels, int numSamples, float* gains) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        auto level = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
            level = std::max (level, std::abs (channels[ch][i]));

        gains[i] = processSample (level);
    }
}

void NoiseGate::open() noexcept
{
    gateOpen = true;
    // At 48 kHz this is 2880: the gate holds for 2879 samples below the close threshold and closes
    // on the 2880th.
    gateHoldCounter = gateHoldSamples;
}

void NoiseGate::attack() noexcept
{
    gateGain = std::min (1.0f, gateGain + gateAttackStep);
}

void NoiseGate::release() noexcept
{
    gateGain *= gateReleaseCoeff;

    if (gateGain < 1e-5f)
        gateGain = 0.0f;
}
