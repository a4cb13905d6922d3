/*
 * Runs three biquad bands in series, with coefficients that follow smoothed parameters. attach
 * finds the parameters, prepare sets each glide to its current value, and update gives the glides
 * new targets without touching the filters. nextLevel then moves the glides one sample frame at a
 * time and redesigns only the bands that are changing, before process filters each channel. The
 * level gain and onAmount are only computed here; applying them is left to the caller.
 */
#include "ThreeBandEq.h"

#include "plugin/Parameters.h"

void ThreeBandEq::attach (juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // The order must match the slot numbers that gainSlot, freqSlot, levelSlot, midQSlot and
    // onSlot yield, since each pointer is stored under its position in this list.
    const char* const suffixes[numSlots] { ParamIds::lowGain, ParamIds::lowFreq, ParamIds::midGain,
                                           ParamIds::midFreq, ParamIds::highGain, ParamIds::highFreq,
                                           ParamIds::level, ParamIds::midQ, ParamIds::eqOn };

    for (int slot = 0; slot < numSlots; ++slot)
    {
        parameters[slot] = state.getRawParameterValue (prefix + suffixes[slot]);
        jassert (parameters[slot] != nullptr);
    }
}

void ThreeBandEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const double coefficient = EqGlide::coefficientFor (sampleRate);

    const auto reset = [coefficient] (EqGlide& glide, bool logDomain, float value)
    {
        glide.coefficient = coefficient;
        glide.logDomain = logDomain;
        glide.snapTo (value);
    };

    for (int band = 0; band < numBands; ++band)
    {
        // Gains glide linearly in decibels, while frequency and Q glide in the log domain, so that
        // equal steps are equal ratios.
        reset (gainGlides[band], false, read (gainSlot (band)));
        reset (freqGlides[band], true, read (freqSlot (band)));
    }

    reset (levelGlide, false, read (levelSlot));
    reset (qGlide, true, read (midQSlot));
    reset (onGlide, false, readSwitch());

    onAmount = read (onSlot) > 0.5f ? 1.0f : 0.0f;
    levelGain = juce::Decibels::decibelsToGain (levelGlide.raw);

    for (int band = 0; band < numBands; ++band)
    {
        const auto coefficients = staticCoefficients (band);

        for (auto& section : biquads[band])
            section.prepare (coefficients);
    }
}

void ThreeBandEq::update() noexcept
{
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
    for (int band = 0; band < numBands; ++band)
        if (gainGlides[band].moving || freqGlides[band].moving || (band == EqDesign::peak && qGlide.moving))
            glideBand (band);

    if (onGlide.moving)
    {
        const bool stillMoving = onGlide.step();
        // The glide runs from 0 to 100, so a stage2 of 25 gives 0.25. On arrival raw replaces the
        // smoothed value, so the amount ends exactly on its target.
        onAmount = (float) ((stillMoving ? onGlide.stage2 : (double) onGlide.raw) / 100.0);
    }

    if (levelGlide.moving)
    {
        const bool stillMoving = levelGlide.step();
        levelGain = juce::Decibels::decibelsToGain ((float) (stillMoving ? levelGlide.stage2 : (double) levelGlide.raw));
    }

    return levelGain;
}

void ThreeBandEq::glideBand (int band) noexcept
{
    auto& gain = gainGlides[band];
    auto& freq = freqGlides[band];
    const bool hasQ = band == EqDesign::peak;

    // Each step is taken in its own statement. Inside the condition below, || would stop at the
    // first glide still moving and leave the others behind. Only the peak band steps qGlide, so it
    // advances once per frame.
    const bool gainMoving = gain.moving && gain.step();
    const bool freqMoving = freq.moving && freq.step();
    const bool qMoving = hasQ && qGlide.moving && qGlide.step();

    if (gainMoving || freqMoving || qMoving)
    {
        const auto glided = [] (const EqGlide& glide, bool stillMoving)
        {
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

    // Reached on the frame where the band's last moving glide arrives. The filters go over to the
    // static design, made from the exact parameter values.
    const auto coefficients = staticCoefficients (band);

    for (auto& section : biquads[band])
        section.handOver (coefficients);
}

float ThreeBandEq::process (int channel, float x) noexcept
{
    for (int band = 0; band < numBands; ++band)
        x = biquads[band][channel].process (x);

    return x;
}

EqCoefficients<float> ThreeBandEq::staticCoefficients (int band) const noexcept
{
    // Only the peak band has a Q; the shelves pass 0.
    return EqDesign::designStatic (band, gainGlides[band].raw, freqGlides[band].raw,
                                   band == EqDesign::peak ? qGlide.raw : 0.0f, sampleRate);
}
