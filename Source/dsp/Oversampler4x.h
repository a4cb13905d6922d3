#pragma once

#include "Lanes.h"

#include <vector>

// The fuzz's 4x oversampling: two 2x stages of half-band polyphase IIR filters
// (cascaded first-order all-passes), designed exactly as the processor's
// juce::dsp::Oversampling<float> designs them at maximum quality without
// integer-latency compensation, and computed with the same arithmetic, so the two
// give identical samples. The difference is speed: both channels run side by side
// in the lanes of one register, sample by sample, with the filter states in a
// small contiguous array. A plain value type; process calls allocate nothing.
class Oversampler4x
{
public:
    // Designs the filters and sizes the buffers for up to maxBlock base-rate samples
    // per call of 1 or 2 channels; clears all state.
    void prepare (int numChannels, int maxBlock);

    void reset() noexcept;

    // Upsamples numSamples base-rate samples of each of numChannels channels (no more
    // than prepared) to 4 x numSamples, into the buffers getOversampledChannel() returns.
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept;

    // The oversampled signal of one channel, 4 x the samples of the last processUp.
    float* getOversampledChannel (int channel) noexcept;

    // Downsamples the oversampled buffers (4 x numSamples) into numChannels outputs.
    void processDown (float* const* output, int numChannels, int numSamples) noexcept;

private:
    struct Stage
    {
        std::vector<lanes::Stereo> upCoefficients, downCoefficients;  // direct path first, then the delayed path
        std::vector<lanes::Stereo> upStates, downStates;                // one per coefficient, lanes = channels
        lanes::Stereo downDelay;
    };

    static void designStage (Stage& stage, float widthUp, float stopbandUp, float widthDown, float stopbandDown);
    static void upsample (Stage& stage, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;
    static void downsample (Stage& stage, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    Stage stages[2];
    int channels = 0;
    std::vector<float> twice[2], fourTimes[2];    // per channel: after stage 1, after stage 2
};
