#pragma once

#include "AutoGainController.h"
#include "LoudnessModel.h"

// The automatic gain that keeps the fuzzed and toned signal as loud as the clean
// input: the loudness model measures and predicts, the controller turns that into
// the wet gain G and the mix correction k, one pair per base-rate sample. The
// analysis runs whether or not the gain is applied, so switching it on finds a
// settled estimate.
class AutoGain
{
public:
    // The fuzz settings at which the calibration voices run; the loudness at any
    // other setting is interpolated between the two knots around it.
    static constexpr float knots[LoudnessModel::numKnots] = { 0.0f, 0.1f, 0.22f, 0.4f, 0.65f, 1.0f };

    // Samples per controller step.
    static constexpr int stepLength = LoudnessModel::stepLength;

    // What the chain measured over one chunk of numSamples base-rate samples.
    struct Signals
    {
        // Mono mixes of the input before the input equaliser, after it (fully on)
        // and as it enters the fuzz circuits, and the input equaliser's on/off amount.
        const float* cleanInput = nullptr;
        const float* eqInput = nullptr;
        const float* fuzzInput = nullptr;
        const float* eqAmount = nullptr;
        // numChannels (1 or 2) channels of delayed dry and of fuzzed and toned samples.
        const float* const* dry = nullptr;
        const float* const* wet = nullptr;
        int numChannels = 0;
        int numSamples = 0;
    };

    // The settings over the same chunk: per sample the smoothed "fuzz", the tone
    // control's branch gains, the smoothed "mix" and volume (linear gain); for the
    // whole chunk the fuzz type the audio circuits run, whether the input equaliser
    // changes the sound, and the auto-gain switch.
    struct Settings
    {
        const float* fuzz = nullptr;
        const float* lowGain = nullptr;
        const float* highGain = nullptr;
        const float* mix = nullptr;
        const float* volume = nullptr;
        int mode = 0;
        bool inputEqActive = false;
        bool enabled = true;
    };

    // Restarts model and controller for a base sample rate (Hz).
    void reset (double sampleRate) noexcept;

    // Measures the chunk sample by sample, runs the controller step every
    // stepLength samples and writes each sample's G to gains and k to
    // mixCorrections. The model is complete when it returns.
    void process (const Signals& signals, const Settings& settings, float* gains, float* mixCorrections) noexcept;

    // The input equaliser's settings were edited (at most once per chunk).
    void inputEqEdited (bool inputEqOn) noexcept { controller.inputEqEdited (inputEqOn); }

    LoudnessModel model;
    AutoGainController controller;
};
