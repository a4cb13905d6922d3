#pragma once

#include "EqBiquad.h"
#include "EqGlide.h"
#include "dsp/stages/FiniteParameterValue.h"
#include "dsp/stages/SwitchValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// Low shelf, peaking mid band and high shelf in series, then an output level
// and an on/off switch, for up to two channels at the host sample rate.
//
// Every parameter glides through two cascaded 6 ms one-pole smoothers
// (frequencies and Q in the log domain). While a band glides it runs in double
// precision with coefficients recomputed every sample frame; once settled it
// falls back to a single-precision static section, seamlessly.
//
// Calling pattern, audio thread: update() once per chunk; per sample frame
// level = nextLevel(), then per channel y = process (channel, x) * level and
// a = onAmount: the output is switched (x, y, a).
// processBlock() does the per-frame part for a whole chunk at once, with the
// same results, and far more cheaply while nothing glides.
class ThreeBandEq
{
public:
    static constexpr int numBands = 3;
    static constexpr int numChannels = 2;

    // A band gain or level at least this far from 0 dB changes the sound; closer
    // to 0 dB it counts as flat.
    static constexpr float audibleGainDb = 0.05f;

    static bool isAudibleGain (float db) noexcept { return std::abs (db) >= audibleGainDb; }

    // The equaliser's output for input x and processed sample y at on/off amount
    // a: y if a >= 1, x if a <= 0, else x + (y - x) * a.
    static float switched (float x, float y, float a) noexcept
    {
        return a >= 1.0f ? y : (a <= 0.0f ? x : x + (y - x) * a);
    }

    // The parameter values, as they stand, of everything but the on/off switch.
    struct Settings
    {
        float lowGain, lowFreq, midGain, midFreq, highGain, highFreq, level, midQ;
    };

    // Message thread, once: finds prefix + "LowGain", "LowFreq", "MidGain",
    // "MidFreq", "HighGain", "HighFreq", "Level", "MidQ", "EqOn". All nine must
    // exist in the layout.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& prefix);

    // Never concurrent with processing: snaps everything to the current
    // parameter values and clears the filter state; no glide runs afterwards.
    void prepare (double newSampleRate) noexcept;

    // Audio thread, once per chunk: takes over changed parameter values as new
    // glide targets.
    void update() noexcept;

    // Audio thread, once per sample frame before process(): advances every glide
    // by one sample and returns the output level as a linear gain.
    float nextLevel() noexcept;

    // Audio thread: the three bands in series for one channel (0 or 1), without
    // the level.
    float process (int channel, float x) noexcept;

    // Audio thread, once per chunk after update(): the frame-by-frame pattern
    // above over numSamples frames of one or two channels. Writes y (the bands
    // and the level, without the on/off crossfade) from in to out, which may be
    // the same arrays, and each frame's onAmount to onAmounts.
    void processBlock (const float* const* in, float* const* out, int channels, int numSamples,
                       float* onAmounts) noexcept;

    // Audio thread: the parameter values as they stand now, and the switch.
    Settings currentSettings() const noexcept;
    bool isSwitchedOn() const noexcept { return SwitchValue::isOn (read (onSlot)); }

    // True while a band gain or the level glides or is audible (whatever the
    // on/off switch says): the equaliser then changes the sound it is fed.
    bool isActive() const noexcept;

    // True while any parameter glides; false after prepare() and once every
    // glide has settled.
    bool isGliding() const noexcept;

    // True while the band runs its gliding double-precision path.
    bool isBandGliding (int band) const noexcept { return biquads[band][0].gliding; }

    // The smoothed on/off amount, 0 ... 1, valid after nextLevel().
    float onAmount = 1.0f;

    EqGlide onGlide;        // 0 or 100
    EqGlide gainGlides[numBands]; // dB, by band
    EqGlide freqGlides[numBands]; // Hz, by band
    EqGlide qGlide;         // mid-band Q
    EqGlide levelGlide;     // dB

private:
    // Parameter slots, in the order of attach.
    enum Slot
    {
        lowGainSlot,
        lowFreqSlot,
        midGainSlot,
        midFreqSlot,
        highGainSlot,
        highFreqSlot,
        levelSlot,
        midQSlot,
        onSlot,
        numSlots
    };

    static int gainSlot (int band) noexcept { return 2 * band; }
    static int freqSlot (int band) noexcept { return 2 * band + 1; }

    float read (int slot) const noexcept { return parameters[slot].load(); }
    float readSwitch() const noexcept { return isSwitchedOn() ? 100.0f : 0.0f; }

    void glideBand (int band) noexcept;
    void processSettledStereo (const float* const* in, float* const* out, int numSamples) noexcept;
    EqCoefficients<float> staticCoefficients (int band) const noexcept;

    EqBiquad biquads[numBands][numChannels];
    FiniteParameterValue parameters[numSlots];
    float levelGain = 1.0f;
    double sampleRate = 44100.0;
};
