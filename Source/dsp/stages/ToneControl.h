#pragma once

// The two-branch tone control after the fuzz: a 650 Hz low-pass branch and a
// 1300 Hz high-pass branch, crossfaded along a quarter circle by the "tone"
// setting (0: low branch at 0.75; 1: high branch at 3). Up to two channels.
class ToneControl
{
public:
    static constexpr int maxChannels = 2;

    // Sets the branch filters for `sampleRate` and clears their state.
    void prepare (double sampleRate) noexcept;

    // Computes the branch gains for a "tone" setting of 0 ... 1.
    void setTone (float tone) noexcept;

    float getLowGain() const noexcept { return lowGain; }
    float getHighGain() const noexcept { return highGain; }

    // One sample of one channel (0 or 1).
    float processSample (int channel, float x) noexcept
    {
        auto& low = lowState[channel];
        auto& high = highState[channel];
        low = x + (low - x) * toneLowCoeff;
        high = x + (high - x) * toneHighCoeff;
        return lowGain * low + highGain * (x - high);
    }

    // Runs numSamples frames of numChannels channels in place, at the given "tone"
    // per frame. The branch gains are computed at the first frame and again
    // whenever the tone changes; each frame's go to lowGains and highGains.
    void process (float* const* channels, int numChannels, int numSamples, const float* tones,
                  float* lowGains, float* highGains) noexcept;

private:
    float toneLowCoeff = 0.0f;
    float toneHighCoeff = 0.0f;
    float lowState[maxChannels] {};
    float highState[maxChannels] {};
    float lowGain = 0.75f;
    float highGain = 0.0f;
};
