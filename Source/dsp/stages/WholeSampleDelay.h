#pragma once

#include <algorithm>
#include <vector>

// A delay by a whole number of samples, for up to two channels: the dry path, held
// back as long as the oversampling holds back the wet one. Each channel keeps the
// last `delay` input samples in order, oldest first, so a block is two copies and
// a refill; no modulo and no per-sample bookkeeping. It computes what an all-pass
// fractional delay gives at a whole-sample delay (that filter's coefficient is 0
// there): the input, `delay` samples later.
class WholeSampleDelay
{
public:
    static constexpr int maxChannels = 2;

    // Allocates and clears the history for a delay of `delaySamples` (>= 0).
    void prepare (int numChannels, int delaySamples)
    {
        delay = std::max (0, delaySamples);

        for (int ch = 0; ch < maxChannels; ++ch)
            history[ch].assign ((size_t) (ch < numChannels ? delay : 0), 0.0f);
    }

    void reset() noexcept
    {
        for (auto& h : history)
            std::fill (h.begin(), h.end(), 0.0f);
    }

    int getDelay() const noexcept { return delay; }

    // out[i] = the input `delay` samples before in[i]; in and out must not overlap.
    void process (int channel, const float* in, float* out, int numSamples) noexcept
    {
        auto* h = history[channel].data();

        if (numSamples >= delay)
        {
            std::copy (h, h + delay, out);
            std::copy (in, in + numSamples - delay, out + delay);
            std::copy (in + numSamples - delay, in + numSamples, h);
        }
        else
        {
            std::copy (h, h + numSamples, out);
            std::copy (h + numSamples, h + delay, h);
            std::copy (in, in + numSamples, h + delay - numSamples);
        }
    }

private:
    int delay = 0;
    std::vector<float> history[maxChannels];
};
