#pragma once

#include "dsp/simd/Lanes.h"

#include <vector>

// The fuzz's oversampling by any power of two from 2 to 32: one 2x stage of half-band
// polyphase IIR filters (cascaded first-order all-passes) per doubling. The first two
// stages are designed exactly as juce::dsp::Oversampling<float> designs them at maximum
// quality without integer-latency compensation; each further stage runs where the
// audio band is a small fraction of its rate, so its filters pass the base rate's
// Nyquist band and stop its mirror image at 90 dB with a wide transition band: a
// couple of all-passes and a small fraction of a base-rate sample of delay.
// stageDesign gives every stage's filter design, so that a juce::dsp::Oversampling<float>
// given the same stages computes the same samples and latency. The difference is speed: both
// channels and both paths of a stage's polyphase filter run side by side in the
// lanes of one register, sample by sample (the direct path's left and right in
// lanes 0 and 1, the delayed path's in lanes 2 and 3), with the filter states in a
// small contiguous array. A plain value type; process calls allocate nothing.
class Oversampler
{
public:
    using Stereo = lanes::Stereo;
    static_assert (Stereo::size == 4, "two channels of two paths in the lanes of one register");

    static constexpr int maxStages = 5;
    static constexpr int maxFactor = 1 << maxStages;

    // The number of 2x stages for an oversampling factor: log2 of the factor, for a
    // power of two from 2 to maxFactor; any other factor is raised to the next power
    // of two and limited to that range.
    static int stagesForFactor (int factor) noexcept;

    // One 2x stage's half-band filters, as juce::dsp::Oversampling<float>::addOversamplingStage
    // takes them: transition widths relative to the stage's upsampled rate, stop bands in dB.
    struct StageDesign
    {
        float widthUp, stopbandUp, widthDown, stopbandDown;
    };

    // The design of stage n (0: the one at the base rate).
    static StageDesign stageDesign (int stage) noexcept;

    // Designs the filters for the factor and sizes the buffers for up to maxBlock
    // base-rate samples per call of 1 or 2 channels; clears all state.
    void prepare (int factor, int numChannels, int maxBlock);

    void reset() noexcept;

    // The factor prepared for: 2 to the number of stages.
    int getFactor() const noexcept { return 1 << (int) stages.size(); }

    // The filters' delay in base-rate samples, a fraction: each stage's delay at low
    // frequencies (its up- and downsampling filters together) divided by the factor
    // up to and including that stage, summed in single precision, as JUCE sums it.
    float getLatencyInSamples() const noexcept { return latency; }

    // Upsamples numSamples base-rate samples of each of numChannels channels (no more
    // than prepared) to factor x numSamples, into the buffers getOversampledChannel() returns.
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept;

    // The oversampled signal of one channel, factor x the samples of the last processUp.
    float* getOversampledChannel (int channel) noexcept;

    // Downsamples the oversampled buffers (factor x numSamples) into numChannels outputs.
    void processDown (float* const* output, int numChannels, int numSamples) noexcept;

private:
    // One polyphase filter: its two paths' all-passes in pairs, the direct path's
    // coefficient in lanes 0 and 1 of each, the delayed path's in lanes 2 and 3. The
    // direct path may have one all-pass more, which the delayed lanes pass by.
    struct PathPair
    {
        std::vector<lanes::Stereo> coefficients, states;
        bool lastIsDirectOnly = false;
    };

    struct Stage
    {
        PathPair up, down;
        lanes::Stereo downDelay;                                        // the delayed path's last output, in lanes 2 and 3
        std::vector<float> output[2];                                   // per channel: this stage's upsampled signal
        float latency = 0.0f;                                           // up and down, at the upsampled rate
    };

    static void designStage (Stage& stage, const StageDesign& design);
    template <int numAllPasses>
    struct Cascade;

    template <typename Fn>
    static void withCascade (PathPair& filter, Fn&& fn) noexcept;

    static void upsample (Stage& stage, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;
    static void downsample (Stage& stage, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    std::vector<Stage> stages;    // from the base rate up
    int channels = 0;
    float latency = 0.0f;
};
