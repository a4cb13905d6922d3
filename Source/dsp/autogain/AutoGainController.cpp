#include "AutoGainController.h"

#include "dsp/circuit/FuzzCircuit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double loudStepEnergy = 1e-5;    // a step's dry energy above this is playing
    constexpr double faintStepEnergy = 1e-9;   // below this, before any playing, is silence
    constexpr double signalHoldSeconds = 0.4;
    constexpr double restartJump = 300.0;      // about +24.8 dB over the reference
    constexpr double promotionRatio = 8.0;     // about 9 dB between reference and candidate
    constexpr double maxGainDb = 36.0;
    constexpr double tiny = 1e-20;

    constexpr auto reference = &ModelVoice::reference;
    constexpr auto sums = &ModelVoice::sums;

    void scale (BandEnergies& set, double r) noexcept
    {
        set.low *= r;
        set.high *= r;
        set.cross *= r;
    }
}

void AutoGainController::prepare (double sampleRate) noexcept
{
    refDry = refWet = refCross = refPredicted = refAge = dryLevelLimit = 0.0;
    candDry = candWet = candCross = candPredicted = candAge = 0.0;
    candMismatchTime = signalHold = elapsed = fastUntil = 0.0;
    gainDb = -12.0;
    appliedGain = targetGain = 0.25;
    gainSmoothCoeff = std::exp (-1.0 / (0.002 * sampleRate));
    lastMode = 0;
    lastFuzz = lastLowGain = lastHighGain = 0.0f;
    hasReference = signalSeen = lastSettingsValid = trackingActive = false;
    trackAge = 0.0;
    trackFuzz = -1.0f;
    lastEqAmount = -1.0f;
    trackMode = 0;
}

void AutoGainController::step (LoudnessModel& model, int type, float fuzz, float lowGain, float highGain) noexcept
{
    const double n = model.stepSamples;
    const double dt = n / model.baseSampleRate;
    elapsed += dt;
    const double dry = model.stepDry / n;

    // A new type, fuzz or tone moves the gain at once by the change the model predicts.
    if (lastSettingsValid
        && (type != lastMode || fuzz != lastFuzz || lowGain != lastLowGain || highGain != lastHighGain)
        && hasReference)
    {
        rescale (model.predictEnergy (reference, type, fuzz, lowGain, highGain)
                 / model.predictEnergy (reference, lastMode, lastFuzz, lastLowGain, lastHighGain));
    }

    lastMode = type;
    lastFuzz = fuzz;
    lastLowGain = lowGain;
    lastHighGain = highGain;
    lastSettingsValid = true;

    followInputEqSwitch (model, lowGain, highGain);
    setUpTrackingVoices (model, type, fuzz);

    // Signal detection: playing, a short hold after it, or silence.
    bool carry = false;
    bool measure = true;

    if (dry > loudStepEnergy)
    {
        signalHold = signalHoldSeconds;
        carry = signalSeen;
    }
    else
    {
        const double holdLeft = signalHold - dt;
        signalHold = std::max (holdLeft, 0.0);

        if (signalSeen)
        {
            carry = true;
            measure = holdLeft > 0.0;
        }
        else
        {
            measure = dry > faintStepEnergy;
        }
    }

    if (! measure)
    {
        // Silence freezes the statistics and the gain.
        model.eqTrackClean.sums = {};
        model.eqTrackEq.sums = {};
        finishStep (model);
        return;
    }

    if (trackingActive)
    {
        trackAge = std::min (trackAge + dt, 4.0);
        const double w = std::min (dt / trackAge, 1.0);
        model.eqTrackClean.average (model.eqTrackClean.reference, w, n);
        model.eqTrackEq.average (model.eqTrackEq.reference, w, n);
    }

    model.eqTrackClean.sums = {};
    model.eqTrackEq.sums = {};

    const double wet = model.stepWet / n;
    const double cross = model.stepCross / n;
    const double predicted = model.predictEnergy (sums, type, fuzz, lowGain, highGain) / n;

    // Candidate restart: the first signal, the first playing after only faint signal,
    // or a jump in playing level far above the reference.
    if (! ((dry <= loudStepEnergy || carry) && hasReference && dry <= restartJump * refDry))
    {
        refAge = 0.0;
        candDry = dry;
        candMismatchTime = 0.0;
        candAge = 0.0;
        candWet = wet;
        candCross = cross;
        candPredicted = predicted;
        model.forEachCalibrationVoice ([n] (ModelVoice& voice)
        {
            voice.candidate = { voice.sums.low / n, voice.sums.high / n, voice.sums.cross / n };
        });
        fastUntil = elapsed + 1.0;
        hasReference = true;
    }

    signalSeen = dry > loudStepEnergy || carry;

    // Candidate: a running mean turning into a 0.5 s exponential average.
    candAge += dt;
    const double w3 = std::min (1.0, std::max (dt / candAge, 2.0 * dt));
    candDry += w3 * (dry - candDry);
    candWet += w3 * (wet - candWet);
    candCross += w3 * (cross - candCross);
    candPredicted += w3 * (predicted - candPredicted);
    model.forEachCalibrationVoice ([w3, n] (ModelVoice& voice) { voice.average (voice.candidate, w3, n); });

    // Promotion: the candidate replaces a settled reference after more than 2 s of a
    // clearly different playing level.
    if (refAge > 2.0 && (refDry > promotionRatio * candDry || candDry > promotionRatio * refDry))
    {
        candMismatchTime += dt;

        if (candMismatchTime > 2.0)
        {
            refAge = 1.0;
            candMismatchTime = 0.0;
            refDry = candDry;
            refWet = candWet;
            refCross = candCross;
            refPredicted = candPredicted;
            model.forEachCalibrationVoice ([] (ModelVoice& voice) { voice.reference = voice.candidate; });
        }
    }
    else
    {
        candMismatchTime = 0.0;
    }

    // Reference: a running mean turning into a 4 s exponential average.
    refAge = std::min (refAge + dt, 4.0);
    const double w2 = std::min (dt / refAge, 1.0);
    refDry += w2 * (dry - refDry);
    refWet += w2 * (wet - refWet);
    refCross += w2 * (cross - refCross);
    refPredicted += w2 * (predicted - refPredicted);
    model.forEachCalibrationVoice ([w2, n] (ModelVoice& voice) { voice.average (voice.reference, w2, n); });

    // Gain law: predicted wet loudness, corrected by the measured model error, equal
    // to the measured dry loudness.
    const double modelError = (candWet + tiny) / (candPredicted + tiny);
    const double predictedWet = model.predictEnergy (reference, type, fuzz, lowGain, highGain);
    const double target = std::min (10.0 * std::log10 ((refDry + tiny) / (modelError * predictedWet + tiny)), maxGainDb);
    moveGain (target, dt);

    finishStep (model);
}

void AutoGainController::followInputEqSwitch (LoudnessModel& model, float lowGain, float highGain) noexcept
{
    const float amount = model.eqAmount;
    const float previous = lastEqAmount >= 0.0f ? lastEqAmount : amount;
    lastEqAmount = amount;
    const float delta = amount - previous;

    if (delta == 0.0f)
        return;

    const double clean = LoudnessModel::voiceEnergy (model.eqTrackClean, reference, lowGain, highGain);
    const double equalised = LoudnessModel::voiceEnergy (model.eqTrackEq, reference, lowGain, highGain);

    if (trackingActive && trackAge > 0.25 && equalised > 1e-14 && clean > 1e-14)
    {
        if (hasReference)
        {
            // The calibration voices hear the cross-faded input, so their averages
            // move by the same factor as the wet signal.
            const double r = std::pow (std::clamp (equalised / clean, 1e-4, 1e4), (double) delta);
            rescale (r);
            model.forEachCalibrationVoice ([r] (ModelVoice& voice)
            {
                scale (voice.reference, r);
                scale (voice.candidate, r);
            });
        }
    }
    else if (trackingActive || model.inputEqActive)
    {
        refAge = std::min (refAge, 0.4);
        fastUntil = elapsed + 1.0;
    }
}

void AutoGainController::setUpTrackingVoices (LoudnessModel& model, int type, float fuzz) noexcept
{
    if (! model.inputEqActive)
    {
        trackingActive = false;
        return;
    }

    if (! trackingActive)
        trackAge = 0.0;

    trackingActive = true;

    if (type != trackMode)
    {
        const double analysisRate = model.baseSampleRate / model.decimation;
        model.eqTrackClean.circuit.prepare (type, analysisRate);
        model.eqTrackEq.circuit.prepare (type, analysisRate);
        trackMode = type;
        trackFuzz = -1.0f;
        trackAge = 0.0;
    }

    if (fuzz != trackFuzz)
    {
        const float drive = driveGain (type, fuzz);
        model.eqTrackClean.drive = drive;
        model.eqTrackEq.drive = drive;
        trackFuzz = fuzz;
        trackAge = std::min (trackAge, 0.4);
    }
}

void AutoGainController::moveGain (double target, double dt) noexcept
{
    const double err = target - gainDb;

    if (fastUntil > elapsed)
    {
        // Fast mode falls six times faster than it rises.
        const double tau = err < 0.0 ? 0.005 : 0.03;
        gainDb += err * (1.0 - std::exp (-dt / tau));
        return;
    }

    // Slow mode: a 0.35 dB dead band, then 0.2 dB/s plus 2 dB/s per dB of error.
    const double excess = std::abs (err) - 0.35;

    if (excess > 0.0)
    {
        const double move = std::min (excess, dt * (2.0 * excess + 0.2));
        gainDb += err > 0.0 ? move : -move;
    }
}

void AutoGainController::finishStep (LoudnessModel& model) noexcept
{
    targetGain = std::pow (10.0, std::min (gainDb, maxGainDb) / 20.0);
    dryLevelLimit = 2.0 * std::sqrt (refDry);
    model.clearStep();
}

void AutoGainController::nextGains (const LoudnessModel& model, int from, int to, bool enabled, float* gains) noexcept
{
    auto applied = appliedGain;

    if (! enabled)
    {
        for (int i = from; i < to; ++i)
        {
            applied = (applied - 1.0) * gainSmoothCoeff + 1.0;
            gains[i] = (float) applied;
        }

        appliedGain = applied;
        return;
    }

    for (int i = from; i < to; ++i)
    {
        applied = targetGain + (applied - targetGain) * gainSmoothCoeff;
        double gain = applied;

        // Keep the auto-gained wet peak within +12 dB of the dry peak or of twice the
        // dry reference RMS, whichever is larger.
        const auto wetPeak = model.wetPeakAt (i);

        if (wetPeak > 0.0)
            gain = std::min (gain, 4.0 * std::max (dryLevelLimit, model.dryPeakAt (i)) / wetPeak);

        gains[i] = (float) gain;
    }

    appliedGain = applied;
}

void AutoGainController::mixCorrections (const float* mix, const float* volume, int from, int to,
                                         float* corrections) noexcept
{
    // The reference statistics change only at a controller step, so a run compares
    // them with those of the last correction once.
    if (refDry != mixCache.dry || refWet != mixCache.wet || refCross != mixCache.cross)
        mixCache.mix = -1.0f;

    for (int i = from; i < to; ++i)
    {
        const auto m = mix[i];
        const auto v = volume[i];

        if (! (m > 0.0f && m < 1.0f && hasReference))
            corrections[i] = 0.0f;
        else if (m == mixCache.mix && v == mixCache.volume)
            corrections[i] = mixCache.correction;
        else
            corrections[i] = mixCorrection (m, v);
    }
}

float AutoGainController::mixCorrection (float mix, float volume) noexcept
{
    const double m = mix;
    const double v = volume;
    const double rho = std::clamp (refCross / (std::sqrt (refDry * refWet) + tiny), -1.0, 1.0);
    const double num = (1.0 - m) + m * v * v;
    const double den = std::max (1e-9, (1.0 - m) * (1.0 - m) + m * m * v * v + 2.0 * m * (1.0 - m) * v * rho);
    mixCache = { mix, volume, refDry, refWet, refCross, (float) std::min (std::sqrt (num / den), 2.0) - 1.0f };
    return mixCache.correction;
}

void AutoGainController::inputEqEdited (bool inputEqOn) noexcept
{
    trackAge = std::min (trackAge, 0.4);

    if (inputEqOn)
    {
        refAge = std::min (refAge, 0.4);
        fastUntil = elapsed + 1.0;
    }
}

void AutoGainController::rescale (double r) noexcept
{
    gainDb += -10.0 * std::log10 (r);
    const double root = std::sqrt (r);
    refPredicted *= r;
    refWet *= r;
    refCross *= root;
    candPredicted *= r;
    candWet *= r;
    candCross *= root;
}
