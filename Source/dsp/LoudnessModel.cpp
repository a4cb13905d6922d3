/*
 * Measures the K-weighted energy of the dry and wet signals at the full rate, while a grid of
 * model voices, one per fuzz type and knot, hears the fuzz input at a reduced rate. measure()
 * fills running sums, processDecimated() turns each complete window into one queued sample, and
 * flush() runs the queue through the voices. prepare() comes first, and flush() must precede
 * reading or clearing the voices' sums, because queued samples are not in them yet.
 * predictEnergy() then interpolates between the energies held by neighbouring knots.
 */
#include "LoudnessModel.h"

#include "AutoGain.h"
#include "FuzzCircuit.h"

#include <algorithm>
#include <cmath>

void LoudnessModel::prepare (double sampleRate) noexcept
{
    baseSampleRate = sampleRate;
    // The division truncates, so the analysis rate does not fall below 22 kHz unless the input
    // rate already does: 48000 / 22000 = 2.18 gives 2 and a 24 kHz analysis rate, 96000 gives 4
    // and also 24 kHz. Below 22 kHz the quotient is 0, and the lower bound of 1 prevents a
    // division by zero.
    decimation = std::max (1, (int) (sampleRate / 22000.0));
    const double analysisRate = sampleRate / decimation;

    for (int ch = 0; ch < 2; ++ch)
    {
        dryWeighting[ch].prepare (sampleRate);
        wetWeighting[ch].prepare (sampleRate);
    }

    // Per-sample factor for a 50 ms time constant: at 48 kHz a held peak falls to 1/e, about 37 %,
    // after 2400 samples.
    peakDecay = std::exp (-1.0 / (0.05 * sampleRate));
    dryPeak = wetPeak = 0.0;
    stepSamples = stepDry = stepWet = stepCross = 0.0;
    decimationCounter = 0;
    fuzzInputSum = cleanSum = eqSum = 0.0;

    for (int type = 0; type < numTypes; ++type)
        for (int knot = 0; knot < numKnots; ++knot)
            calibrationVoices[type][knot].prepare (type, analysisRate, driveGain (type, AutoGain::knots[knot]));

    // Both tracking voices get the same type and unit drive, so a difference between their
    // energies comes from their inputs alone.
    eqTrackClean.prepare (0, analysisRate, 1.0f);
    eqTrackEq.prepare (0, analysisRate, 1.0f);

    // Samples still queued are dropped, not run: they were decimated for the previous rate.
    numQueued = numQueuedTracking = 0;
}

// Expects one call per base-rate sample, with at most the two channels that prepare() sets up.
void LoudnessModel::measure (float cleanInput, float eqInput, float eqOnAmount, float fuzzInput, bool eqActive,
                             const float* dry, const float* wet, int numChannels, bool trackingActive) noexcept
{
    cleanSum += cleanInput;
    eqSum += eqInput;
    eqAmount = eqOnAmount;
    inputEqActive = eqActive;

    double dryTotal = 0.0, wetTotal = 0.0, crossTotal = 0.0;
    double dryMax = 0.0, wetMax = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double kd = dryWeighting[ch].process ((double) dry[ch]);
        const double kw = wetWeighting[ch].process ((double) wet[ch]);
        dryTotal += kd * kd;
        wetTotal += kw * kw;
        // The cross term lets the energy of a dry/wet mix be worked out later without measuring
        // the mix: (a d + b w)^2 = a^2 d^2 + 2ab d w + b^2 w^2.
        crossTotal += kd * kw;
        dryMax = std::max (dryMax, (double) std::abs (dry[ch]));
        wetMax = std::max (wetMax, (double) std::abs (wet[ch]));
    }

    // Averaging over the channels keeps mono and stereo on one scale. With no channels the
    // energies stay as they are, but the fuzz input below is still processed.
    if (numChannels > 0)
    {
        stepDry += dryTotal / numChannels;
        stepWet += wetTotal / numChannels;
        stepCross += crossTotal / numChannels;
    }

    fuzzInputSum += fuzzInput;

    // The current sample is already in the sums, so with a decimation of 2 every second call
    // completes a window of two samples. processDecimated() reads fuzzInputSum, which therefore is
    // cleared only afterwards.
    if (++decimationCounter >= decimation)
    {
        processDecimated (trackingActive);
        decimationCounter = 0;
        fuzzInputSum = 0.0;
    }

    // Peaks rise at once and fall exponentially.
    dryPeak = std::max (dryPeak * peakDecay, dryMax);
    wetPeak = std::max (wetPeak * peakDecay, wetMax);
}

void LoudnessModel::processDecimated (bool trackingActive) noexcept
{
    // A boxcar over the last F samples is the only anti-alias filter the model needs:
    // it only has to predict energies, not to sound right.
    const double f = (double) decimation;
    const auto u = (float) (fuzzInputSum / f);

    if (trackingActive)
    {
        queuedClean[numQueuedTracking] = (float) (cleanSum / f);
        queuedEq[numQueuedTracking] = (float) (eqSum / f);
        ++numQueuedTracking;
    }

    // Cleared even when tracking is off; otherwise the first window after it is switched on would
    // contain older samples.
    cleanSum = eqSum = 0.0;

    queuedInput[numQueued++] = u;

    // A full queue has to be emptied here, before the next call writes past its end. The reference
    // arithmetic never lets samples wait.
    if (referenceArithmetic || numQueued == maxQueued || numQueuedTracking == maxQueued)
        flush();
}

void LoudnessModel::flush() noexcept
{
    if (numQueued == 0 && numQueuedTracking == 0)
        return;

    runQueuedSamples();
    // The filters and circuits have now advanced over these samples, so the counts go back to zero
    // to keep them from being run twice.
    numQueued = numQueuedTracking = 0;
}

void LoudnessModel::runQueuedSamples() noexcept
{
    const double f = (double) decimation;

    if (referenceArithmetic)
    {
        for (int i = 0; i < numQueuedTracking; ++i)
        {
            eqTrackClean.process (queuedClean[i], f);
            eqTrackEq.process (queuedEq[i], f);
        }

        for (int i = 0; i < numQueued; ++i)
        {
            const auto u = queuedInput[i];
            forEachCalibrationVoice ([u, f] (ModelVoice& voice) { voice.process (u, f); });
        }

        return;
    }

    // The circuits of each type side by side, then every voice's tone branches and
    // loudness weighting over the circuits' outputs.
    constexpr int numCalibrationVoices = numTypes * numKnots;
    // One row per voice, at index type * numKnots + knot. A row first holds the circuit's input
    // and then its output.
    float outputs[numCalibrationVoices][maxQueued];
    float drives[numCalibrationVoices][maxQueued];
    ModelVoice* voices[numCalibrationVoices];
    const float* outputLines[numCalibrationVoices];

    // Runs one group of circuits, with `first` as the row of its first voice. The inputs are
    // copied because several voices may share one input line while each circuit needs its own
    // buffer to overwrite.
    const auto runCircuits = [&] (ModelVoice* const* group, const float* const* inputs, int first, int numVoices,
                                  int numSamples)
    {
        FuzzCircuit* circuits[FuzzCircuit::maxBlockCircuits] {};
        float* samples[FuzzCircuit::maxBlockCircuits] {};
        const float* driveLines[FuzzCircuit::maxBlockCircuits] {};

        for (int v = 0; v < numVoices; ++v)
        {
            circuits[v] = &group[v]->circuit;
            samples[v] = outputs[first + v];
            driveLines[v] = drives[first + v];
            outputLines[first + v] = outputs[first + v];
            std::copy (inputs[v], inputs[v] + numSamples, outputs[first + v]);
            // A voice's drive is constant, but processBlock() takes a line of drive values, so it
            // is repeated for each sample.
            std::fill (drives[first + v], drives[first + v] + numSamples, group[v]->drive);
        }

        FuzzCircuit::processBlock (circuits, samples, driveLines, numVoices, numSamples);
    };

    // The tracking pair borrows rows 0 and 1, so its energies must be accumulated before the
    // calibration voices overwrite those rows.
    if (numQueuedTracking > 0)
    {
        ModelVoice* tracking[2] { &eqTrackClean, &eqTrackEq };
        const float* inputs[2] { queuedClean, queuedEq };
        runCircuits (tracking, inputs, 0, 2, numQueuedTracking);
        ModelVoice::accumulateBlock (tracking, outputLines, 2, numQueuedTracking, f);
    }

    if (numQueued > 0)
    {
        static_assert (numKnots <= FuzzCircuit::maxBlockCircuits, "the calibration voices of a type run as one group");
        const float* inputs[numKnots];
        // Every knot of a type hears the same input; only the drive differs.
        std::fill (inputs, inputs + numKnots, queuedInput);

        for (int type = 0; type < numTypes; ++type)
        {
            for (int k = 0; k < numKnots; ++k)
                voices[type * numKnots + k] = &calibrationVoices[type][k];

            runCircuits (voices + type * numKnots, inputs, type * numKnots, numKnots, numQueued);
        }

        ModelVoice::accumulateBlock (voices, outputLines, numCalibrationVoices, numQueued, f);
    }
}

double LoudnessModel::predictEnergy (BandEnergies ModelVoice::* set, int type, float fuzz,
                                     float lowGain, float highGain) const noexcept
{
    constexpr auto& knots = AutoGain::knots;

    // Starts at the last segment, which stays chosen when fuzz lies above all the inner knots.
    // With knots 0, 0.5 and 1, say, a fuzz of 0.6 fails the test against 0.5 and keeps segment 1,
    // and frac is 0.1 / 0.5 = 0.2.
    int segment = numKnots - 2;
    for (int k = 0; k < numKnots - 2; ++k)
    {
        if (fuzz <= knots[k + 1])
        {
            segment = k;
            break;
        }
    }

    // Clamping holds the end knots' energies outside the range instead of extrapolating.
    // Neighbouring knots must differ, or this divides by zero.
    const float frac = std::clamp ((fuzz - knots[segment]) / (knots[segment + 1] - knots[segment]), 0.0f, 1.0f);

    const double p0 = voiceEnergy (calibrationVoices[type][segment], set, lowGain, highGain);
    const double p1 = voiceEnergy (calibrationVoices[type][segment + 1], set, lowGain, highGain);
    const double p = p0 + (double) frac * (p1 - p0);
    // The small offset keeps the result above zero, so that a ratio or logarithm of it stays
    // finite.
    return std::max (p, 0.0) + 1e-20;
}

double LoudnessModel::voiceEnergy (const ModelVoice& voice, BandEnergies ModelVoice::* set,
                                   float lowGain, float highGain) noexcept
{
    return (voice.*set).energy ((double) lowGain, (double) highGain);
}

void LoudnessModel::clearStep() noexcept
{
    // Only the sums restart; filter and circuit states run on, so a new step begins without a
    // settling transient.
    forEachCalibrationVoice ([] (ModelVoice& voice) { voice.sums = {}; });
    stepSamples = stepDry = stepWet = stepCross = 0.0;
}
