#pragma once

// The noise gate's envelope, shared by both channels. It is fed the larger of the
// channels' magnitudes, sample by sample, and gives the gain that the end of the
// chain applies to dry and wet alike: 1 ms attack, 6 dB hysteresis between the open
// and close thresholds, 60 ms hold, a release of -60 dB over the release time, and
// a floor that the closed gate rests on (smoothed over 20 ms).
class NoiseGate
{
public:
    // Restarts the gate for `sampleRate` from the given settings:
    // threshold in dB (-96 or lower is off, 0 or higher is closed), release in ms, floor in dB.
    void reset (double sampleRate, float threshold, float releaseMs, float floor) noexcept;

    // Takes over the current settings; called once per processing chunk.
    void setParameters (float threshold, float releaseMs, float floor) noexcept;

    // Advances by one sample with detector level `level` (linear magnitude) and
    // returns the gate gain for that sample.
    float processSample (float level) noexcept;

    // Runs the detector over numSamples frames of numChannels channels: each
    // frame's level is the largest channel magnitude, and its gain goes to gains.
    void process (const float* const* channels, int numChannels, int numSamples, float* gains) noexcept;

private:
    void open() noexcept;
    void attack() noexcept;
    void release() noexcept;

    double gateSampleRate = 44100.0;
    float gateOpenThreshold = 0.0f;
    float gateCloseThreshold = 0.0f;
    float gateGain = 1.0f;
    float gateAttackStep = 1.0f;
    float gateReleaseCoeff = 0.0f;
    float gateReleaseMs = -1.0f;
    float gateFloorTarget = 0.0f;
    float gateFloorGain = 0.0f;
    float gateFloorCoeff = 1.0f;
    int gateHoldSamples = 0;
    int gateHoldCounter = 0;
    bool gateDisabled = true;
    bool gateClosedSetting = false;
    bool gateOpen = true;
};
