/*
 * Filters each sample through two one-pole branches and sums them with gains derived from that
 * frame's tone, which are also handed back to the caller.
 */
#include "ToneControl.h"

#include <cmath>

void ToneControl::prepare (double sampleRate) noexcept
{
    toneLowCoeff = (float) std::exp (-4084.070449666731 / sampleRate);    // 650 Hz
    toneHighCoeff = (float) std::exp (-8168.140899333462 / sampleRate);   // 1300 Hz

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        lowState[ch] = 0.0f;
        highState[ch] = 0.0f;
    }
}

void ToneControl::setTone (float tone) noexcept
{
    const auto angle = 1.5707964f * std::pow (tone, 1.32f);
    lowGain = 0.75f * std::cos (angle);
    highGain = 3.0f * std::sin (angle);
}

void ToneControl::process (float* const* channels, int numChannels, int numSamples, const float* tones,
                           float* lowGains, float* highGains) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The first frame always recomputes, since the previous call's last tone is not kept;
        // later frames skip the pow, cos and sin while the tone stands still.
        if (i == 0 || tones[i] != tones[i - 1])
            setTone (tones[i]);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = processSample (ch, channels[ch][i]);

        lowGains[i] = lowGain;
        highGains[i] = highGain;
    }
}
