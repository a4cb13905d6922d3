/*
 * Measures the dry and wet loudness and predicts how loud each fuzz type would be at any setting,
 * by running small circuit voices on a decimated input. beginStretch weights the signals and runs
 * the calibration voices ahead over the whole stretch, keeping their sums per controller step.
 * measure then adds up energies and peaks over consecutive ranges and queues the tracking voices'
 * input. At each step end takeStepSums hands the voices that step's sums, and clearStep empties
 * them after the controller has read them. endStretch closes the stretch, so that a step left open
 * continues in the next one.
 */
#include "LoudnessModel.h"

#include "AutoGain.h"
#include "dsp/circuit/FuzzCircuit.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

void LoudnessModel::prepare (double sampleRate) noexcept
{
    baseSampleRate = sampleRate;
    // Truncation keeps the analysis rate at 22 kHz or more: 44.1 kHz gives 2 and 22.05 kHz, 96 kHz
    // gives 4 and 24 kHz. Lower base rates are not decimated.
    decimation = std::max (1, (int) (sampleRate / 22000.0));
    const double analysisRate = sampleRate / decimation;

    for (int ch = 0; ch < 2; ++ch)
    {
        dryWeighting[ch].prepare (sampleRate);
        wetWeighting[ch].prepare (sampleRate);
    }

    peakDecay = std::exp (-1.0 / (0.05 * sampleRate));
    dryPeak = wetPeak = 0.0;
    stepSamples = stepDry = stepWet = stepCross = 0.0;
    decimationCounter = 0;
    fuzzInputSum = cleanSum = eqSum = 0.0;

    for (int type = 0; type < numTypes; ++type)
        for (int knot = 0; knot < numKnots; ++knot)
            calibrationVoices[type][knot].prepare (type, analysisRate, driveGain (type, AutoGain::knots[knot]));

    // Type 0 has to agree with the trackMode of 0 set by the controller's prepare, which prepares
    // these circuits again only for a different type. The drive of 1 lasts until the controller's
    // first tracking step.
    eqTrackClean.prepare (0, analysisRate, 1.0f);
    eqTrackEq.prepare (0, analysisRate, 1.0f);

    numQueuedTracking = numDecimated = numStepEnds = stepsTaken = 0;
}

void LoudnessModel::beginStretch (const float* fuzzInput, const float* const* dry, const float* const* wet,
                                  int numChannels, int numSamples) noexcept
{
    jassert (numSamples <= maxStretch && numChannels <= 2);

    // Ordered by channel, so that mono uses just the first two entries and leaves the second
    // channel's filters untouched.
    KWeighting* filters[4] { &dryWeighting[0], &wetWeighting[0], &dryWeighting[1], &wetWeighting[1] };
    const float* in[4] { dry[0], wet[0], dry[numChannels - 1], wet[numChannels - 1] };
    double* out[4] { weightedDry[0], weightedWet[0], weightedDry[1], weightedWet[1] };

    KWeighting::processBlock (filters, in, out, 2 * numChannels, numSamples);

    const double f = (double) decimation;
    // A step may have begun in the last stretch: with 20 of 32 samples counted, it ends after 12
    // more. A full step must have been cleared before this, or the countdown would start at 0 and
    // never meet its end test.
    auto untilStepEnd = stepLength - (int) stepSamples;
    numDecimated = numStepEnds = stepsTaken = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // A boxcar over the last F samples is the only anti-alias filter the model
        // needs: it only has to predict energies, not to sound right.
        fuzzInputSum += fuzzInput[i];
        // Kept per sample so that measureChannels closes its own boxcars at the same instants. The
        // counter and the sum carry over between stretches.
        decimationDue[i] = ++decimationCounter >= decimation;

        if (decimationDue[i])
        {
            decimatedInput[numDecimated++] = (float) (fuzzInputSum / f);
            decimationCounter = 0;
            fuzzInputSum = 0.0;
        }

        // Tested after the decimation, so a decimated sample completed on a step's last base-rate
        // sample belongs to that step. From a fresh start with a factor of 2, steps of 32 samples
        // end at 16, 32 and so on.
        if (--untilStepEnd == 0)
        {
            stepEnds[numStepEnds++] = numDecimated;
            untilStepEnd = stepLength;
        }
    }

    runCalibrationVoices();

    // The voices now hold only what came after the last step end. It is set aside because
    // takeStepSums and clearStep overwrite these sums during the stretch.
    for (int v = 0; v < numCalibrationVoices; ++v)
        openSums[v] = calibrationVoice (v).sums;
}

void LoudnessModel::runCalibrationVoices() noexcept
{
    const double f = (double) decimation;
    const StepEnds steps { stepEnds, numStepEnds, &stepSums[0][0] };

    if (referenceArithmetic)
    {
        for (int v = 0; v < numCalibrationVoices; ++v)
        {
            auto& voice = calibrationVoice (v);

            // Runs one past the last sample, because a step may end exactly at the end of the
            // decimated input. An end of 0 is taken before any sample is processed.
            for (int i = 0, k = 0; i <= numDecimated; ++i)
            {
                for (; k < steps.count && steps.ends[k] == i; ++k)
                    voice.takeSums (stepSums[k][v]);

                if (i < numDecimated)
                    voice.process (decimatedInput[i], f);
            }
        }

        return;
    }

    // The circuits of each type side by side, then every voice's tone branches and
    // loudness weighting over the circuits' outputs.
    static_assert (numKnots <= FuzzCircuit::maxBlockCircuits, "the calibration voices of a type run as one group");
    float outputs[numCalibrationVoices][maxStretch];
    ModelVoice* voices[numCalibrationVoices];
    const float* outputLines[numCalibrationVoices];

    for (int type = 0; type < numTypes; ++type)
    {
        FuzzCircuit* circuits[numKnots];
        float* samples[numKnots];
        const float* driveLines[numKnots];   // one drive per voice

        for (int k = 0; k < numKnots; ++k)
        {
            // The same voice order as calibrationVoice (v), since takeStepSums uses that index to
            // give the sums back.
            const auto v = type * numKnots + k;
            voices[v] = &calibrationVoices[type][k];
            circuits[k] = &voices[v]->circuit;
            samples[k] = outputs[v];
            driveLines[k] = &voices[v]->drive;
            outputLines[v] = outputs[v];
            // The circuits work in place, so each one needs its own copy of the shared input.
            std::copy (decimatedInput, decimatedInput + numDecimated, outputs[v]);
        }

        FuzzCircuit::processBlock (circuits, samples, driveLines, numKnots, numDecimated, true);
    }

    ModelVoice::accumulateBlock (voices, outputLines, numCalibrationVoices, numDecimated, f, steps);
}

void LoudnessModel::takeStepSums() noexcept
{
    jassert (stepsTaken < numStepEnds);

    // Also checked where jassert does nothing; without a finished step the voices keep the sums
    // they have.
    if (stepsTaken < numStepEnds)
    {
        for (int v = 0; v < numCalibrationVoices; ++v)
            calibrationVoice (v).sums = stepSums[stepsTaken][v];

        ++stepsTaken;
    }
}

// Gives the voices back the sums of the unfinished step, so that the next stretch adds to them. It
// must follow the last takeStepSums and clearStep of the stretch.
void LoudnessModel::endStretch() noexcept
{
    for (int v = 0; v < numCalibrationVoices; ++v)
        calibrationVoice (v).sums = openSums[v];
}

void LoudnessModel::measure (int from, int to, const float* cleanInput, const float* eqInput,
                             const float* eqOnAmount, bool eqActive, const float* const* dry, const float* const* wet,
                             int numChannels, bool trackingActive) noexcept
{
    if (to <= from)
        return;

    // The controller sees only the amount at the end of the range, and works out switch movements
    // from the difference between its steps.
    eqAmount = eqOnAmount[to - 1];
    inputEqActive = eqActive;

    if (numChannels == 2)
        measureChannels<2> (from, to, cleanInput, eqInput, dry, wet, trackingActive);
    else if (numChannels == 1)
        measureChannels<1> (from, to, cleanInput, eqInput, dry, wet, trackingActive);
    else
        measureChannels<0> (from, to, cleanInput, eqInput, dry, wet, trackingActive);

    // Counted here rather than in beginStretch, which reads this count to place the next step end.
    stepSamples += (double) (to - from);
}

// One loop over the samples with every sum, peak and counter in a register.
template <int numChannels>
void LoudnessModel::measureChannels (int from, int to, const float* cleanInput, const float* eqInput,
                                     const float* const* dry, const float* const* wet, bool trackingActive) noexcept
{
    const double f = (double) decimation;
    auto clean = cleanSum, eq = eqSum;
    auto stepDrySum = stepDry, stepWetSum = stepWet, stepCrossSum = stepCross;
    auto dryPeakNow = dryPeak, wetPeakNow = wetPeak;

    for (int i = from; i < to; ++i)
    {
        clean += cleanInput[i];
        eq += eqInput[i];

        double dryTotal = 0.0, wetTotal = 0.0, crossTotal = 0.0;
        double dryMax = 0.0, wetMax = 0.0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double kd = weightedDry[ch][i];
            const double kw = weightedWet[ch][i];
            dryTotal += kd * kd;
            wetTotal += kw * kw;
            crossTotal += kd * kw;
            // Peaks come from the unweighted signals, because they limit the real output level,
            // while the energies use the weighted ones.
            dryMax = std::max (dryMax, (double) std::abs (dry[ch][i]));
            wetMax = std::max (wetMax, (double) std::abs (wet[ch][i]));
        }

        if constexpr (numChannels > 0)
        {
            // The channel mean: with one or two channels the reciprocal is exact, so the
            // product is the quotient, bit for bit.
            constexpr double perChannel = 1.0 / numChannels;
            stepDrySum += dryTotal * perChannel;
            stepWetSum += wetTotal * perChannel;
            stepCrossSum += crossTotal * perChannel;
        }

        // The fuzz input was decimated, and the calibration voices run, ahead; the
        // tracking voices' inputs are queued here.
        if (decimationDue[i])
        {
            if (trackingActive)
            {
                queuedClean[numQueuedTracking] = (float) (clean / f);
                queuedEq[numQueuedTracking] = (float) (eq / f);
                ++numQueuedTracking;
            }

            // Cleared even when nothing is queued, so that tracking starts with a boxcar of the
            // right length.
            clean = eq = 0.0;

            // flush changes only the queue and the tracking voices, so the local copies of the
            // sums stay valid across it.
            if (referenceArithmetic || numQueuedTracking == maxQueued)
                flush();
        }

        // Rises at once and decays with a 50 ms time constant: at 48 kHz a peak of 1 falls to
        // about 0.37 after 2400 samples. Every sample's value is stored, as the gain is limited
        // sample by sample afterwards.
        dryPeakNow = std::max (dryPeakNow * peakDecay, dryMax);
        wetPeakNow = std::max (wetPeakNow * peakDecay, wetMax);
        dryPeaks[i] = dryPeakNow;
        wetPeaks[i] = wetPeakNow;
    }

    cleanSum = clean;
    eqSum = eq;
    stepDry = stepDrySum;
    stepWet = stepWetSum;
    stepCross = stepCrossSum;
    dryPeak = dryPeakNow;
    wetPeak = wetPeakNow;
}

// Brings the tracking voices up to date. They lag behind by the queued samples, so this has to run
// before their sums are read or their circuit or drive changes; queued samples use the drive in
// force at the flush.
void LoudnessModel::flush() noexcept
{
    if (numQueuedTracking == 0)
        return;

    runQueuedSamples();
    numQueuedTracking = 0;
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

        return;
    }

    // Both tracking circuits side by side, then their tone branches and loudness weighting.
    float outputs[2][maxQueued];
    ModelVoice* voices[2] { &eqTrackClean, &eqTrackEq };
    const float* inputs[2] { queuedClean, queuedEq };
    FuzzCircuit* circuits[2];
    float* samples[2];
    const float* driveLines[2];

    for (int v = 0; v < 2; ++v)
    {
        circuits[v] = &voices[v]->circuit;
        samples[v] = outputs[v];
        driveLines[v] = &voices[v]->drive;
        std::copy (inputs[v], inputs[v] + numQueuedTracking, outputs[v]);
    }

    FuzzCircuit::processBlock (circuits, samples, driveLines, 2, numQueuedTracking, true);
    const float* outputLines[2] { outputs[0], outputs[1] };
    // No step ends are passed: the sums build up in the voices until the controller clears them.
    ModelVoice::accumulateBlock (voices, outputLines, 2, numQueuedTracking, f);
}

// Interpolates linearly in energy between the two knots around the fuzz setting, over the
// statistics that set selects. A setting a quarter of the way between knots with energies 2 and 6
// gives 3.
double LoudnessModel::predictEnergy (BandEnergies ModelVoice::* set, int type, float fuzz,
                                     float lowGain, float highGain) const noexcept
{
    constexpr auto& knots = AutoGain::knots;

    // The last segment is the default, so the loop needs to test only the ones before it.
    int segment = numKnots - 2;
    for (int k = 0; k < numKnots - 2; ++k)
    {
        if (fuzz <= knots[k + 1])
        {
            segment = k;
            break;
        }
    }

    // The clamp holds the end knot's energy for settings outside the knots.
    const float frac = std::clamp ((fuzz - knots[segment]) / (knots[segment + 1] - knots[segment]), 0.0f, 1.0f);

    const double p0 = voiceEnergy (calibrationVoices[type][segment], set, lowGain, highGain);
    const double p1 = voiceEnergy (calibrationVoices[type][segment + 1], set, lowGain, highGain);
    const double p = p0 + (double) frac * (p1 - p0);
    // The floor keeps the result positive for the controller's quotients and logarithms. With no
    // signal, two predictions are both 1e-20, their ratio is 1 and the gain stays put.
    return std::max (p, 0.0) + 1e-20;
}

double LoudnessModel::voiceEnergy (const ModelVoice& voice, BandEnergies ModelVoice::* set,
                                   float lowGain, float highGain) noexcept
{
    return (voice.*set).energy ((double) lowGain, (double) highGain);
}

void LoudnessModel::clearStep() noexcept
{
    // The tracking voices are left out, as the controller clears their sums itself. Peaks and
    // unfinished boxcars run on across steps.
    forEachCalibrationVoice ([] (ModelVoice& voice) { voice.sums = {}; });
    stepSamples = stepDry = stepWet = stepCross = 0.0;
}
