/*
 * Runs the three bands, level and switch from parameters that may change between chunks. update()
 * sets glide targets, nextLevel() advances the glides and pushes new coefficients into the
 * sections of each moving band, and process() then filters with them, so that order matters within
 * a frame. processBlock() takes a shortcut while nothing moves, leaving the last two frames to the
 * full path so the sections' history is ready for the next glide. attach() must come first, then
 * prepare(), which sets the sample rate and the smoothing coefficients.
 */
#include "ThreeBandEq.h"

#include "EqParameterIds.h"
#include "dsp/simd/Filters.h"
#include "dsp/simd/Lanes.h"

#include <algorithm>

void ThreeBandEq::attach (juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const char* const suffixes[numSlots] { EqParamIds::lowGain, EqParamIds::lowFreq, EqParamIds::midGain,
                                           EqParamIds::midFreq, EqParamIds::highGain, EqParamIds::highFreq,
                                           EqParamIds::level, EqParamIds::midQ, EqParamIds::eqOn };

    // The suffix order must match Slot, and gain and frequency must alternate by band, because
    // gainSlot and freqSlot compute the index: band 2 has its gain in slot 4 and its frequency in
    // slot 5.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* value = state.getRawParameterValue (prefix + suffixes[slot]);
        jassert (value != nullptr);
        parameters[slot] = value;
    }
}

void ThreeBandEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const double coefficient = EqGlide::coefficientFor (sampleRate);

    // logDomain is set before snapTo, which uses it to convert the value.
    const auto reset = [coefficient] (EqGlide& glide, bool logDomain, float value)
    {
        glide.coefficient = coefficient;
        glide.logDomain = logDomain;
        glide.snapTo (value);
    };

    for (int band = 0; band < numBands; ++band)
    {
        reset (gainGlides[band], false, read (gainSlot (band)));
        reset (freqGlides[band], true, read (freqSlot (band)));
    }

    reset (levelGlide, false, read (levelSlot));
    reset (qGlide, true, read (midQSlot));
    reset (onGlide, false, readSwitch());

    onAmount = isSwitchedOn() ? 1.0f : 0.0f;
    levelGain = juce::Decibels::decibelsToGain (levelGlide.raw);

    // Needs the glides snapped above, as staticCoefficients reads their raw values.
    for (int band = 0; band < numBands; ++band)
    {
        const auto coefficients = staticCoefficients (band);

        for (auto& section : biquads[band])
            section.prepare (coefficients);
    }
}

void ThreeBandEq::update() noexcept
{
    // Unchanged values are ignored by retarget, so calling this for every chunk does not restart a
    // glide.
    for (int band = 0; band < numBands; ++band)
    {
        gainGlides[band].retarget (read (gainSlot (band)));
        freqGlides[band].retarget (read (freqSlot (band)));
    }

    qGlide.retarget (read (midQSlot));
    onGlide.retarget (readSwitch());
    levelGlide.retarget (read (levelSlot));
}

float ThreeBandEq::nextLevel() noexcept
{
    // Q belongs to the peak alone, so a moving Q leaves both shelves on their static path.
    for (int band = 0; band < numBands; ++band)
        if (gainGlides[band].moving || freqGlides[band].moving || (band == EqDesign::peak && qGlide.moving))
            glideBand (band);

    if (onGlide.moving)
    {
        const bool stillMoving = onGlide.step();
        // The glide runs from 0 to 100, so 50 becomes 0.5. The settling step takes raw, which
        // lands on exactly 0 or 1, where switched() returns one input unblended.
        onAmount = (float) ((stillMoving ? onGlide.stage2 : (double) onGlide.raw) / 100.0);
    }

    if (levelGlide.moving)
    {
        const bool stillMoving = levelGlide.step();
        levelGain = juce::Decibels::decibelsToGain ((float) (stillMoving ? levelGlide.stage2 : (double) levelGlide.raw));
    }

    return levelGain;
}

// Steps the band's moving glides once, then either redesigns its sections for this frame or
// returns them to the static path.
void ThreeBandEq::glideBand (int band) noexcept
{
    auto& gain = gainGlides[band];
    auto& freq = freqGlides[band];
    const bool hasQ = band == EqDesign::peak;

    // Three separate statements, since joining the steps with || would skip the later ones
    // whenever an earlier glide still moves.
    const bool gainMoving = gain.moving && gain.step();
    const bool freqMoving = freq.moving && freq.step();
    const bool qMoving = hasQ && qGlide.moving && qGlide.step();

    if (gainMoving || freqMoving || qMoving)
    {
        const auto glided = [] (const EqGlide& glide, bool stillMoving)
        {
            // A settled parameter uses raw, because exp (log (raw)) may round differently from the
            // value the static design will use.
            return stillMoving ? glide.value() : (double) glide.raw;
        };

        const auto coefficients = EqDesign::designGliding (band,
                                                           glided (gain, gainMoving),
                                                           glided (freq, freqMoving),
                                                           hasQ ? glided (qGlide, qMoving) : 0.0,
                                                           sampleRate);

        for (auto& section : biquads[band])
            section.setGliding (coefficients);
        return;
    }

    // Reached once per glide, on the frame where the last moving parameter settles. That frame is
    // already filtered by the static path.
    const auto coefficients = staticCoefficients (band);

    for (auto& section : biquads[band])
        section.handOver (coefficients);
}

ThreeBandEq::Settings ThreeBandEq::currentSettings() const noexcept
{
    return { read (lowGainSlot), read (lowFreqSlot), read (midGainSlot), read (midFreqSlot),
             read (highGainSlot), read (highFreqSlot), read (levelSlot), read (midQSlot) };
}

bool ThreeBandEq::isActive() const noexcept
{
    // A glide towards 0 dB still counts until it settles. At rest, -0.05 dB is active and 0.04 dB
    // is not.
    const auto active = [] (const EqGlide& glide) { return glide.moving || isAudibleGain (glide.raw); };

    return std::any_of (std::begin (gainGlides), std::end (gainGlides), active) || active (levelGlide);
}

bool ThreeBandEq::isGliding() const noexcept
{
    for (int band = 0; band < numBands; ++band)
        if (gainGlides[band].moving || freqGlides[band].moving)
            return true;

    return qGlide.moving || onGlide.moving || levelGlide.moving;
}

void ThreeBandEq::processBlock (const float* const* in, float* const* out, int channels, int numSamples,
                                float* onAmounts) noexcept
{
    jassert (channels == 1 || channels == 2);
    int i = 0;

    if (! isGliding())
    {
        // Glides only start in update(), so the sections, the level and the
        // on/off amount stay fixed for the whole chunk. The history a glide
        // would start from is only needed from the last two frames, which the
        // frame-by-frame loop below processes.
        const int settled = std::max (0, numSamples - 2);

        for (int band = 0; band < numBands; ++band)
            jassert (! isBandGliding (band));

        if (channels == 2)
        {
            processSettledStereo (in, out, settled);
        }
        else
        {
            for (int k = 0; k < settled; ++k)
            {
                auto x = in[0][k];

                // By reference, so that s1 and s2 advance in the real sections.
                for (auto& band : biquads)
                    x = band[0].processStatic (x);

                out[0][k] = x * levelGain;
            }
        }

        std::fill (onAmounts, onAmounts + settled, onAmount);
        i = settled;
    }

    // Handles the whole chunk during a glide, else just the remaining frames, where nextLevel()
    // simply returns the stored level.
    for (; i < numSamples; ++i)
    {
        const float level = nextLevel();

        for (int ch = 0; ch < channels; ++ch)
            out[ch][i] = process (ch, in[ch][i]) * level;

        onAmounts[i] = onAmount;
    }
}

// Both channels side by side in the lanes of a batch: the same section step as
// EqBiquad::processStatic, so the same results.
void ThreeBandEq::processSettledStereo (const float* const* in, float* const* out, int numSamples) noexcept
{
    using lanes::Stereo;

    struct Section
    {
        Stereo b0, b1, b2, a1, a2, s1, s2;
    };

    // Working copies for the loop. Left and right share coefficients but have their own s1 and s2.
    Section sections[numBands];

    for (int band = 0; band < numBands; ++band)
    {
        const auto& left = biquads[band][0];
        const auto& right = biquads[band][1];
        sections[band] = { lanes::stereo (left.b0, right.b0), lanes::stereo (left.b1, right.b1),
                           lanes::stereo (left.b2, right.b2), lanes::stereo (left.a1, right.a1),
                           lanes::stereo (left.a2, right.a2), lanes::stereo (left.s1, right.s1),
                           lanes::stereo (left.s2, right.s2) };
    }

    const Stereo level (levelGain);

    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are loaded before either output is written, so in and out may be the same
        // arrays.
        auto x = lanes::stereo (in[0][i], in[1][i]);

        for (auto& s : sections)
            x = filters::secondOrder (x, s.b0, s.b1, s.b2, s.a1, s.a2, s.s1, s.s2);

        lanes::unstereo (x * level, out[0][i], out[1][i]);
    }

    // The states go back to the sections, or the frames that follow would filter from the state
    // before this run.
    for (int band = 0; band < numBands; ++band)
    {
        lanes::unstereo (sections[band].s1, biquads[band][0].s1, biquads[band][1].s1);
        lanes::unstereo (sections[band].s2, biquads[band][0].s2, biquads[band][1].s2);
    }
}

float ThreeBandEq::process (int channel, float x) noexcept
{
    for (int band = 0; band < numBands; ++band)
        x = biquads[band][channel].process (x);

    return x;
}

EqCoefficients<float> ThreeBandEq::staticCoefficients (int band) const noexcept
{
    // Designs from the target values, not the glided ones, so it fits only a band whose glides
    // have settled. The shelves ignore q and get 0.
    return EqDesign::designStatic (band, gainGlides[band].raw, freqGlides[band].raw,
                                   band == EqDesign::peak ? qGlide.raw : 0.0f, sampleRate);
}
