#pragma once

#include "KWeighting.h"
#include "ModelVoice.h"

// The measuring side of the auto gain. It K-weights the real dry and wet signals
// and sums their energies per controller step, and it runs a bank of model voices
// on a mono, decimated copy of the fuzz input: one calibration voice per fuzz type
// and knot of the fuzz setting, from which the wet loudness at any type, fuzz and
// tone setting can be predicted, plus two tracking voices that show how much the
// input equaliser changes the loudness after the fuzz.
class LoudnessModel
{
public:
    static constexpr int numTypes = 3;
    static constexpr int numKnots = 6;
    static constexpr int numCalibrationVoices = numTypes * numKnots;

    // Base-rate samples per controller step.
    static constexpr int stepLength = 32;

    // The most base-rate samples beginStretch() takes at once.
    static constexpr int maxStretch = 256;

    // Resets everything for a base sample rate (Hz).
    void prepare (double sampleRate) noexcept;

    // The filtering of a stretch of numSamples (at most maxStretch) base-rate
    // samples, ahead of measuring them sample by sample: K-weights the dry and wet
    // signals (numChannels, 1 or 2, of each), and runs the calibration voices on the
    // mono input as it enters the fuzz: decimates it, runs every voice over the
    // stretch's decimated samples at once, and keeps apart the sums of each
    // controller step that ends within the stretch (steps end every stepLength
    // samples, counted by stepSamples).
    void beginStretch (const float* fuzzInput, const float* const* dry, const float* const* wet, int numChannels,
                       int numSamples) noexcept;

    // Measures samples from ... to - 1 of the stretch last given to beginStretch(),
    // and counts them in stepSamples. cleanInput and eqInput are the mono input
    // before and after the input equaliser and eqOnAmount the input equaliser's
    // on/off amount, from the stretch's first sample on; eqActive tells whether the
    // input equaliser changes the sound; dry and wet hold numChannels (1 or 2)
    // channels, from the stretch's first sample on; the tracking voices are fed only
    // while trackingActive is set. The peaks after each sample are kept for
    // dryPeakAt() and wetPeakAt().
    void measure (int from, int to, const float* cleanInput, const float* eqInput, const float* eqOnAmount,
                  bool eqActive, const float* const* dry, const float* const* wet, int numChannels,
                  bool trackingActive) noexcept;

    // The decaying dry and wet peaks after sample `index` of the stretch was measured.
    double dryPeakAt (int index) const noexcept { return dryPeaks[index]; }
    double wetPeakAt (int index) const noexcept { return wetPeaks[index]; }

    // At the end of a controller step: the calibration voices' sums become those of
    // the step, as beginStretch() kept them.
    void takeStepSums() noexcept;

    // After the stretch's last sample: the calibration voices' sums are those of the
    // step still open.
    void endStretch() noexcept;

    // Predicted wet energy per base-rate sample for fuzz type, fuzz setting and tone
    // branch gains, from one of the calibration voices' energy sets (sums, reference
    // or candidate), interpolated between the two knots around the fuzz setting.
    double predictEnergy (BandEnergies ModelVoice::* set, int type, float fuzz,
                          float lowGain, float highGain) const noexcept;

    // The tone output's energy of one voice from one of its energy sets.
    static double voiceEnergy (const ModelVoice& voice, BandEnergies ModelVoice::* set,
                               float lowGain, float highGain) noexcept;

    // Applies fn (ModelVoice&) to every calibration voice.
    template <typename Fn>
    void forEachCalibrationVoice (Fn&& fn) noexcept
    {
        for (auto& row : calibrationVoices)
            for (auto& voice : row)
                fn (voice);
    }

    // Starts a new controller step: clears the calibration voices' sums and the
    // step's dry and wet energies.
    void clearStep() noexcept;

    // The tracking voices run in batches: each decimated step only queues their
    // inputs, and this runs both voices over the queued inputs side by side. Whatever
    // reads them (the controller step, and the processor at the end of every chunk)
    // calls it first.
    void flush() noexcept;

    // For tests: with true, every voice runs one decimated sample at a time through
    // the plain scalar arithmetic.
    bool referenceArithmetic = false;

    ModelVoice calibrationVoices[numTypes][numKnots];
    ModelVoice eqTrackClean, eqTrackEq;

    double baseSampleRate = 44100.0;
    int decimation = 2;
    int decimationCounter = 0;
    double cleanSum = 0.0, eqSum = 0.0;
    double fuzzInputSum = 0.0;

    float eqAmount = 1.0f;
    bool inputEqActive = false;

    KWeighting dryWeighting[2], wetWeighting[2];

    double stepSamples = 0.0;
    double stepDry = 0.0, stepWet = 0.0, stepCross = 0.0;

    double dryPeak = 0.0, wetPeak = 0.0;
    double peakDecay = 0.0;

private:
    template <int numChannels>
    void measureChannels (int from, int to, const float* cleanInput, const float* eqInput, const float* const* dry,
                          const float* const* wet, bool trackingActive) noexcept;
    void runCalibrationVoices() noexcept;
    void runQueuedSamples() noexcept;

    ModelVoice& calibrationVoice (int v) noexcept { return calibrationVoices[v / numKnots][v % numKnots]; }

    // The stretch given to beginStretch(): the K-weighted dry and wet signals per
    // channel, where the decimated steps fall, the decimated fuzz input, where
    // controller steps end (in decimated samples) and their sums, [step][voice],
    // handed out in turn; the open step's sums.
    static constexpr int maxStepEnds = maxStretch / stepLength + 1;
    double weightedDry[2][maxStretch] {};
    double weightedWet[2][maxStretch] {};
    bool decimationDue[maxStretch] {};
    double dryPeaks[maxStretch] {};
    double wetPeaks[maxStretch] {};
    float decimatedInput[maxStretch] {};
    int numDecimated = 0;
    int stepEnds[maxStepEnds] {};
    int numStepEnds = 0;
    int stepsTaken = 0;
    BandEnergies stepSums[maxStepEnds][numCalibrationVoices] {};
    BandEnergies openSums[numCalibrationVoices] {};

    // Decimated inputs of the tracking voices not yet run. A controller step comes
    // every 32 base-rate samples, so the queue never holds more than 32.
    static constexpr int maxQueued = 64;
    float queuedClean[maxQueued] {};
    float queuedEq[maxQueued] {};
    int numQueuedTracking = 0;
};
