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
    static constexpr int stepLength = 32;

    // What the chain knows about one base-rate sample.
    struct SampleInput
    {
        float cleanInput = 0.0f;   // mono input before the input equaliser
        float eqInput = 0.0f;      // mono input after the input equaliser, fully on
        float eqAmount = 0.0f;     // the input equaliser's on/off amount, 0 ... 1
        float fuzzInput = 0.0f;    // mono input as it enters the fuzz circuits
        bool inputEqActive = false;
        const float* dry = nullptr; // numChannels delayed dry samples
        const float* wet = nullptr; // numChannels fuzzed and toned samples
        int numChannels = 0;
        float fuzz = 0.0f;         // smoothed "fuzz" setting
        float lowGain = 0.0f;      // tone control's low-branch gain
        float highGain = 0.0f;     // tone control's high-branch gain
        int mode = 0;              // fuzz type the audio circuits run
        float mix = 1.0f;          // smoothed "mix"
        float volume = 1.0f;       // smoothed volume as a linear gain
        bool enabled = true;       // the auto-gain switch for this chunk
    };

    struct SampleOutput
    {
        float gain = 1.0f;          // G, applied to the wet signal
        float mixCorrection = 0.0f; // k, the mix factor is 1 + k times the switch's smoothed amount
    };

    // Restarts model and controller for a base sample rate (Hz).
    void reset (double sampleRate) noexcept;

    // Measures one sample, runs the controller step every stepLength samples and
    // returns this sample's G and k.
    SampleOutput processSample (const SampleInput& input) noexcept;

    // The input equaliser's settings were edited (at most once per chunk).
    void inputEqEdited (bool inputEqOn) noexcept { controller.inputEqEdited (inputEqOn); }

    LoudnessModel model;
    AutoGainController controller;
};
