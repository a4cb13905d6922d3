#pragma once

#include "LoudnessModel.h"

// The deciding side of the auto gain. Every 32 base-rate samples it updates two
// sets of statistics from the loudness model's measurements (a reference averaged
// over up to 4 s, and a candidate over 0.5 s that takes over when the playing level
// has clearly changed) and moves the gain in dB towards the value that makes the
// predicted wet loudness equal the measured dry loudness. Changes of fuzz type,
// fuzz, tone and the input equaliser's switch move the gain at once by the change
// the model predicts. Per sample it gives the smoothed, peak-limited gain G and the
// mix correction k.
class AutoGainController
{
public:
    // Resets the statistics and the gain for a base sample rate (Hz); run after the
    // loudness model's prepare.
    void prepare (double sampleRate) noexcept;

    // The controller step, run when the model has counted 32 samples: statistics,
    // event rescaling and the gain law, for fuzz type, smoothed fuzz setting and tone
    // branch gains at the current sample. Starts the model's next step.
    void step (LoudnessModel& model, int type, float fuzz, float lowGain, float highGain) noexcept;

    // The per-sample gain G for samples from ... to - 1 of the model's stretch, into
    // gains[from ... to - 1]: the settled gain smoothed over 2 ms and peak-limited
    // by the model's peaks after each sample while enabled, gliding to 1 while
    // disabled.
    void nextGains (const LoudnessModel& model, int from, int to, bool enabled, float* gains) noexcept;

    // The mix correction k for the smoothed mix (0 ... 1) and volume (linear gain)
    // of samples from ... to - 1, into corrections[from ... to - 1]: 0 unless the mix
    // is partial; otherwise the factor minus 1 that brings the linear mix of dry and
    // auto-gained wet to the power the mix should have.
    void mixCorrections (const float* mix, const float* volume, int from, int to, float* corrections) noexcept;

    // An edit of the input equaliser's settings: shorten the averaging so that the
    // gain re-adapts within about a second.
    void inputEqEdited (bool inputEqOn) noexcept;

    double refDry = 0.0, refWet = 0.0, refCross = 0.0, refPredicted = 0.0;
    double refAge = 0.0;
    double candDry = 0.0, candWet = 0.0, candCross = 0.0, candPredicted = 0.0;
    double candMismatchTime = 0.0;
    double candAge = 0.0;
    double signalHold = 0.0;
    double elapsed = 0.0;
    double fastUntil = 0.0;
    double gainDb = -12.0;
    double targetGain = 0.25;
    double appliedGain = 0.25;
    double gainSmoothCoeff = 0.0;
    int lastMode = 0;
    float lastFuzz = 0.0f, lastLowGain = 0.0f, lastHighGain = 0.0f;
    bool hasReference = false, signalSeen = false, lastSettingsValid = false;
    double trackAge = 0.0;
    float trackFuzz = -1.0f;
    int trackMode = 0;
    float lastEqAmount = -1.0f;
    bool trackingActive = false;

private:
    // The last mix correction and what it was computed from: mix, volume and the
    // reference statistics change only while they glide or once per controller step,
    // so most samples reuse it.
    struct MixCorrectionCache
    {
        float mix = -1.0f, volume = -1.0f;
        double dry = -1.0, wet = -1.0, cross = 0.0;
        float correction = 0.0f;
    };

    MixCorrectionCache mixCache;

    // Computes the correction for a partial mix and keeps it in the cache.
    float mixCorrection (float mix, float volume) noexcept;

    // Twice the dry reference RMS, 2 sqrt (refDry): the reference changes only at a
    // controller step, so its root is taken there rather than at every sample.
    double dryLevelLimit = 0.0;

    // Moves the gain by -10 log10 (r) and scales the measured wet statistics as if
    // the wet signal had already changed by the energy factor r.
    void rescale (double r) noexcept;

    void followInputEqSwitch (LoudnessModel& model, float lowGain, float highGain) noexcept;
    void setUpTrackingVoices (LoudnessModel& model, int type, float fuzz) noexcept;
    void moveGain (double target, double dt) noexcept;
    void finishStep (LoudnessModel& model) noexcept;
};
