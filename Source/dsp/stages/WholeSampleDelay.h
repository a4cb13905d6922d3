#pragma once

#include <algorithm>
#include <vector>

// A delay by a whole number of samples, for up to two channels: the dry path, held
// back as long as the oversampling holds back the wet one, and the wet path's padding.
// Each channel keeps the last `maxDelay` input samples in order, oldest first, so a
// block is two copies and a refill; no modulo and no per-sample bookkeeping. Any delay
// up to maxDelay reads the same history, so a new delay takes up the input where it
// was that long ago, and two delays can be read at once (a crossfade from one to the
// other). It computes what an all-pass fractional delay gives at a whole-sample delay
// (that filter's coefficient is 0 there): the input, `delay` samples later.
class WholeSampleDelay
{
public:
    static constexpr int maxChannels = 2;

    // Allocates and clears the history for delays up to `maxDelaySamples` (>= 0); the
    // delay is then maxDelaySamples. Allocates nothing when the size is as before.
    void prepare (int numChannels, int maxDelaySamples)
    {
        maxDelay = std::max (0, maxDelaySamples);
        delay = maxDelay;

        for (int ch = 0; ch < maxChannels; ++ch)
            history[ch].assign ((size_t) (ch < numChannels ? maxDelay : 0), 0.0f);
    }

    void reset() noexcept
    {
        for (auto& h : history)
            std::fill (h.begin(), h.end(), 0.0f);
    }

    // The delay from the next block on, limited to 0 ... getMaxDelay(); the history stays.
    void setDelay (int delaySamples) noexcept { delay = std::clamp (delaySamples, 0, maxDelay); }

    int getDelay() const noexcept { return delay; }
    int getMaxDelay() const noexcept { return maxDelay; }

    // out[i] = the input `delay` samples before in[i], and the history moves on by the
    // block; in and out must not overlap.
    void process (int channel, const float* in, float* out, int numSamples) noexcept
    {
        read (channel, in, out, numSamples, delay);
        push (channel, in, numSamples);
    }

    // out[i] = the input `delaySamples` (0 ... getMaxDelay()) before in[i], the history
    // unchanged: a second delay of the same block, read before process().
    void read (int channel, const float* in, float* out, int numSamples, int delaySamples) const noexcept
    {
        const auto* h = history[channel].data() + maxDelay - delaySamples;
        const auto fromHistory = std::min (delaySamples, numSamples);

        std::copy (h, h + fromHistory, out);
        std::copy (in, in + numSamples - fromHistory, out + fromHistory);
    }

private:
    void push (int channel, const float* in, int numSamples) noexcept
    {
        auto* h = history[channel].data();

        if (numSamples >= maxDelay)
        {
            std::copy (in + numSamples - maxDelay, in + numSamples, h);
        }
        else
        {
            std::copy (h + numSamples, h + maxDelay, h);
            std::copy (in, in + numSamples, h + maxDelay - numSamples);
        }
    }

    int maxDelay = 0;
    int delay = 0;
    std::vector<float> history[maxChannels];
};
