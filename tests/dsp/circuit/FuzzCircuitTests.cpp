/*
 * Checks the fuzz circuit against a second float model of the same three types, then against
 * itself. The reference and the class both receive an identical input sample and a linear drive
 * gain, not the fuzz setting, so the drive law is tested apart from the sound path. Both carry
 * filter and envelope state from sample to sample, so samples must run in order and prepare() must
 * come before the first one. The remaining tests use the class alone: silence, zero drive and a
 * second prepare() have known results, and the block form is held to the single-sample form.
 */
#include "dsp/circuit/FuzzCircuit.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
    // A second, straightforward transcription of the circuit, written for the tests.
    struct ReferenceCircuit
    {
        // Fields ending in K, and bA to sR, are per-sample coefficients fixed by the constructor;
        // the others, apart from kind, are state that run() changes. State starts at zero unless
        // the constructor gives it a resting value.
        int kind = 0;
        float inLp = 0, inK = 0, cpLp = 0, cpK = 0, dc = 0, dcK = 0, outLp = 0, outK = 0;
        float pres = 0, presK = 0, bias = 0, sag = 0, bA = 0, bR = 0, sA = 0, sR = 0;

        // Gives the share of the distance to the input that a one-pole filter keeps after one
        // sample. 15 Hz at 192 kHz gives exp (-0.000491), about 0.99951.
        static float coefficient (double hz, double rate) { return (float) std::exp (-2.0 * M_PI * hz / rate); }
        // After the given seconds the remaining distance has shrunk to 1/e. 0.5 ms at 192 kHz is
        // 96 samples, so the result is exp (-1/96), about 0.9896.
        static float envelope (double seconds, double rate) { return (float) std::exp (-1.0 / (seconds * rate)); }

        // Both halves have slope 1 at zero, so they join without a kink, but they level off at
        // different heights: 1 above and -0.6 below.
        static float germanium (float u) { return u < 0 ? -0.6f * tanhf (u / -0.6f) : tanhf (u); }
        // The exponents multiply to 1 (2.5 * 0.4), so large inputs tend to 1 or -1. An input of 1
        // gives 1 / 2^0.4, about 0.758.
        static float knee (float v) { return v / powf (1.0f + powf (fabsf (v), 2.5f), 0.4f); }
        static float silicon (float u) { return u < 0 ? -0.85f * knee (u / -0.85f) : knee (u); }
        // Levels off at 1 / 1.5, about 0.667, above zero and at -1.4 below, again with slope 1 on
        // both sides of zero.
        static float tube (float u) { return u < 0 ? -1.4f * tanhf (u / -1.4f) : (1.0f - expf (-1.5f * u)) / 1.5f; }

        ReferenceCircuit (int t, double rate) : kind (t)
        {
            // Corner frequencies indexed by type, so t must be 0, 1 or 2.
            const double fin[] { 90, 220, 60 }, fc[] { 40, 130, 30 }, fout[] { 6000, 11000, 6500 };
            inK = coefficient (fin[t], rate);
            cpK = coefficient (fc[t], rate);
            outK = coefficient (fout[t], rate);
            dcK = coefficient (15.0, rate);
            presK = coefficient (1800.0, rate);
            bA = envelope (0.0005, rate);
            bR = envelope (0.08, rate);
            sA = envelope (0.02, rate);
            sR = envelope (0.25, rate);

            // The last stage of types 0 and 1 rests on a bias, so their y is not zero in silence.
            // Starting dc at that resting value makes y - dc zero from the first sample; from zero
            // it would give a thump that fades at the 15 Hz corner. Type 2 subtracts its resting
            // values inside run() and can start at zero.
            if (t == 0)
                dc = tanhf (1.8f * tanhf (0.115f)) / tanhf (1.8f);
            if (t == 1)
                dc = pres = silicon (0.07f);
        }

        // Moves state towards in and keeps the fraction k of the distance: k = 0 jumps there at
        // once, k = 1 never moves. The bias and sag envelopes use it too, with a k chosen by
        // direction.
        static void lowPass (float& state, float in, float k) { state = (state - in) * k + in; }

        float run (float x, float drive)
        {
            lowPass (inLp, x, inK);
            // The drive is split evenly over two stages, so a drive of 4 multiplies by 2 before
            // the first and by 2 again before the second.
            const float r = sqrtf (drive);
            const float h = (x - inLp) * r;
            float y = 0;

            if (kind == 0)
            {
                // Subtracting the stage's output at its bias point makes a zero input give zero
                // here.
                const float a = germanium (h + 0.23f) - tanhf (0.23f);
                lowPass (cpLp, a, cpK);
                const float e = a - cpLp;
                // The fraction fades out small signals smoothly: an e of 0.016 is halved, while
                // 0.16 keeps about 91 %. The constant in the denominator also keeps e = 0 from
                // dividing by zero.
                const float w = r * (fabsf (e) / (0.016f + fabsf (e)) * e) * 1.5f + 0.115f;
                // Dividing by tanhf (1.8) scales the positive limit to 1; the negative limit is
                // about -0.84, because germanium() stops at -0.6.
                y = tanhf (1.8f * germanium (w)) / tanhf (1.8f);
            }
            else if (kind == 1)
            {
                // The constant is silicon (0.14), the resting output of this stage.
                const float a = silicon (h + 0.14f) - 0.13959141f;
                lowPass (cpLp, a, cpK);
                const float e = a - cpLp;
                const float w = r * (fabsf (e) / (0.01f + fabsf (e)) * e) * 1.5f + 0.07f;
                const float z = silicon (w);
                lowPass (pres, z, presK);
                // Adds 0.6 of what lies above the 1800 Hz low-pass: low frequencies pass at gain
                // 1, high ones approach 1.6.
                y = (z - pres) * 0.6f + z;
            }
            else
            {
                // Uses the bias left by the previous sample; it is updated only after l is known,
                // so the feedback is one sample late. Swapping the two steps would change the
                // result.
                const float l = -0.54f * bias + (h - 0.22f);
                const float p = l > 0 ? l : 0.0f;
                // Rises with the 0.5 ms coefficient and falls with the 80 ms one, so loud peaks
                // shift the operating point quickly and it recovers slowly.
                lowPass (bias, p, p <= bias ? bR : bA);
                const float a = tube (l) + 1.4f * tanhf (0.15714286f);
                lowPass (cpLp, a, cpK);
                const float e = a - cpLp;
                // Holds the sag from before this sample, both for the gain below and for choosing
                // attack or release. A sag of 1 lowers the gain to 1 / 1.6 = 0.625.
                const float q = sag;
                const float v = ((r * e) * 1.2f) * (1.0f / (0.6f * q + 1.0f)) - 0.2f;
                const float f = tube (v) + 1.4f * tanhf (0.14285715f);
                const float m = fabsf (f);
                lowPass (sag, m, m <= q ? sR : sA);
                y = f * 1.3f;
            }

            lowPass (dc, y, dcK);
            const float d = y - dc;
            lowPass (outLp, d, outK);
            return outLp;
        }
    };

    // Decibels for a fuzz of 0 to 1. Powers below 1 make the curve rise faster at the start: type
    // 0 at 0.5 gives 6 + 48 * 0.574, about 33.6 dB, rather than 30.
    double referenceDriveDb (int type, double fuzz)
    {
        if (type == 0)
            return 6.0 + 48.0 * std::pow (fuzz, 0.8);
        if (type == 1)
            return 10.0 + 52.0 * std::pow (fuzz, 0.8);
        return 42.0 * std::pow (fuzz, 0.9);
    }

    // A plucked, decaying note with noise, then a pause: exercises both signs of
    // every stage and the Tube bias and sag envelopes going up and coming back.
    std::vector<float> pluckedNote (double rate, int numSamples)
    {
        std::vector<float> signal ((size_t) numSamples);
        // The fixed seed makes the noise repeatable, so a failure can be reproduced.
        std::mt19937 generator (7);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / rate;
            const auto note = t < 0.25 ? 0.8 * std::exp (-6.0 * t) * std::sin (2.0 * M_PI * 196.0 * t) : 0.0;
            signal[(size_t) i] = (float) note + noise (generator);
        }

        return signal;
    }
}

TEST (FuzzCircuit, MatchesReferenceForEveryTypeRateAndDrive)
{
    const double rates[] { 22050.0, 176400.0, 192000.0 };

    for (int type = 0; type < 3; ++type)
    {
        for (const auto rate : rates)
        {
            // 0.4 s covers the 0.25 s note and 0.15 s of noise alone, in which the envelopes can
            // fall back.
            const auto numSamples = (int) (0.4 * rate);
            const auto input = pluckedNote (rate, numSamples);

            FuzzCircuit circuit;
            circuit.prepare (type, rate);
            ReferenceCircuit reference (type, rate);
            auto worst = 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                // The drive sweeps over the whole "fuzz" range while the note plays.
                const auto fuzz = (float) i / (float) numSamples;
                // Taken from the reference law and passed to both models, so an error in
                // driveGain() cannot show up here.
                const auto drive = (float) std::pow (10.0, referenceDriveDb (type, fuzz) / 20.0);
                const auto expected = reference.run (input[(size_t) i], drive);
                const auto actual = circuit.process (input[(size_t) i], drive);
                // Adding 1 to the divisor makes the error absolute near zero and relative for
                // large outputs, without dividing by zero.
                worst = std::max (worst, std::abs (actual - expected) / (1.0f + std::abs (expected)));
            }

            SCOPED_TRACE (testing::Message() << "type " << type << ", rate " << rate);
            EXPECT_LT (worst, 1e-5f);
        }
    }
}

TEST (FuzzCircuit, DriveLawFollowsTheDecibelCurves)
{
    for (int type = 0; type < 3; ++type)
    {
        for (const auto fuzz : { 0.0f, 0.05f, 0.3f, 0.5f, 0.77f, 1.0f })
        {
            const auto expected = std::pow (10.0, referenceDriveDb (type, fuzz) / 20.0);
            SCOPED_TRACE (testing::Message() << "type " << type << ", fuzz " << fuzz);
            // The tolerance is relative, since the gains run from 1 to over 1000; 501 may be off
            // by about 0.001.
            EXPECT_NEAR (driveGain (type, fuzz), expected, expected * 2e-6);
        }
    }

    // The ends of each range: 6 ... 54 dB, 10 ... 62 dB, 0 ... 42 dB.
    EXPECT_NEAR (driveGain (0, 1.0f), 501.187f, 0.01f);
    EXPECT_NEAR (driveGain (1, 0.0f), 3.16228f, 1e-5f);
    EXPECT_FLOAT_EQ (driveGain (2, 0.0f), 1.0f);
    EXPECT_NEAR (driveGain (2, 1.0f), 125.893f, 0.001f);
}

TEST (FuzzCircuit, SilenceGivesSilenceFromTheFirstSampleAtAnyDrive)
{
    for (int type = 0; type < 3; ++type)
    {
        for (const auto fuzz : { 0.0f, 0.4f, 1.0f })
        {
            FuzzCircuit circuit;
            circuit.prepare (type, 192000.0);
            const auto drive = driveGain (type, fuzz);
            auto worst = 0.0f;

            // The maximum includes sample 0, so an offset at start-up fails as well as one that
            // builds up over the half second.
            for (int i = 0; i < 96000; ++i)
                worst = std::max (worst, std::abs (circuit.process (0.0f, drive)));

            SCOPED_TRACE (testing::Message() << "type " << type << ", fuzz " << fuzz);
            EXPECT_LT (worst, 1e-5f);
        }
    }
}

TEST (FuzzCircuit, ZeroDriveIgnoresTheInput)
{
    for (int type = 0; type < 3; ++type)
    {
        FuzzCircuit circuit;
        circuit.prepare (type, 176400.0);
        auto worst = 0.0f;

        // Zero gain removes the signal, which leaves only the resting points; the loud sine would
        // reveal any path around the drive.
        for (int i = 0; i < 17640; ++i)
            worst = std::max (worst, std::abs (circuit.process (0.9f * std::sin (0.01f * (float) i), 0.0f)));

        SCOPED_TRACE (testing::Message() << "type " << type);
        EXPECT_LT (worst, 1e-5f);
    }
}

TEST (FuzzCircuit, PrepareRestartsARunningCircuitFromIdle)
{
    // 40000 samples last about 0.227 s, less than the note's 0.25 s, so the first pass stops while
    // the circuit is still far from idle.
    const auto input = pluckedNote (176400.0, 40000);

    for (int type = 0; type < 3; ++type)
    {
        const auto drive = driveGain (type, 0.8f);
        FuzzCircuit used;
        used.prepare (type, 176400.0);

        for (const auto x : input)
            used.process (x, drive);

        used.prepare (type, 176400.0);
        FuzzCircuit fresh;
        fresh.prepare (type, 176400.0);

        for (const auto x : input)
        {
            const auto expected = fresh.process (x, drive);
            // Equal state and equal input must give equal bits, so no tolerance is allowed; any
            // leftover state would show.
            ASSERT_EQ (used.process (x, drive), expected) << "type " << type;
        }
    }
}

// The block form must give what process() gives, to float rounding, for every type,
// for 1 to 8 circuits side by side with their own drives (a ramp, a steady high
// drive, zero; or one drive per circuit given once, as the auto gain's voices give
// theirs), over stretches that are not a multiple of the lanes, with the
// kernels of every SIMD level this build and processor have.
TEST (FuzzCircuit, BlockProcessingMatchesOneSampleAtATime)
{
    constexpr double rate = 192000.0;
    const auto numSamples = (int) (0.5 * rate);
    const auto note = pluckedNote (rate, numSamples);

    for (const auto level : SimdLevels::available())
    {
        // Has to be a named object: it lives until the end of this pass, whereas a temporary would
        // be destroyed before the circuits run.
        const SimdLevels::Use use (level);

        for (int type = 0; type < 3; ++type)
        {
            for (int numCircuits = 1; numCircuits <= FuzzCircuit::maxBlockCircuits; ++numCircuits)
            for (const bool constantDrives : { false, true })
            {
                std::vector<std::vector<float>> inputs, drives;

                for (int c = 0; c < numCircuits; ++c)
                {
                    std::vector<float> input ((size_t) numSamples), drive ((size_t) numSamples);

                    for (int i = 0; i < numSamples; ++i)
                    {
                        // Each circuit hears the note at its own level, loud enough to reach full
                        // saturation at times, with a different drive law.
                        input[(size_t) i] = note[(size_t) i] * (float) (1 + 3 * c);
                        // With constant drives, one setting per circuit for the whole note.
                        const auto fuzz = constantDrives ? 0.15f * (float) c
                                        : c == 0 ? (float) i / (float) numSamples : (c == 1 ? 1.0f : (c == 2 ? 0.0f : 0.3f));
                        // Circuit 2 gets a true gain of zero here, which driveGain() does not give
                        // at fuzz 0: type 0 still has 6 dB there, a gain of about 2.
                        drive[(size_t) i] = c == 2 && ! constantDrives ? 0.0f : driveGain (type, fuzz);
                    }

                    inputs.push_back (std::move (input));
                    drives.push_back (std::move (drive));
                }

                FuzzCircuit blockCircuits[FuzzCircuit::maxBlockCircuits], scalarCircuits[FuzzCircuit::maxBlockCircuits];
                // Entries from numCircuits upwards stay null, and their circuits are never
                // prepared.
                FuzzCircuit* circuitPointers[FuzzCircuit::maxBlockCircuits] {};
                float* samplePointers[FuzzCircuit::maxBlockCircuits] {};
                const float* drivePointers[FuzzCircuit::maxBlockCircuits] {};
                // processBlock() overwrites its samples in place, so it works on a copy and the
                // scalar circuits can still read the untouched inputs.
                auto blockOutputs = inputs;

                for (int c = 0; c < numCircuits; ++c)
                {
                    blockCircuits[c].prepare (type, rate);
                    scalarCircuits[c].prepare (type, rate);
                    circuitPointers[c] = &blockCircuits[c];
                }

                // Uneven stretches: 1, 2, ... 700 samples at a time.
                for (int start = 0, length = 1; start < numSamples; start += length, length = length % 700 + 37)
                {
                    // Lengths go 1, 38, 75 and so on up to 704, then wrap to 41, which varies the
                    // remainder left over by the lanes. The last stretch is cut to what remains.
                    const auto n = std::min (length, numSamples - start);

                    for (int c = 0; c < numCircuits; ++c)
                    {
                        samplePointers[c] = blockOutputs[(size_t) c].data() + start;
                        drivePointers[c] = drives[(size_t) c].data() + start;
                    }

                    // State must carry over from one call to the next, or the stretches would not
                    // join up. With constant drives the arrays still hold the same value
                    // throughout, so the scalar run below can read them sample by sample.
                    FuzzCircuit::processBlock (circuitPointers, samplePointers, drivePointers, numCircuits, n, constantDrives);
                }

                auto worst = 0.0f;

                for (int c = 0; c < numCircuits; ++c)
                {
                    for (int i = 0; i < numSamples; ++i)
                    {
                        // The scalar circuits may run one after another because they share no
                        // state; only the sample order within one matters.
                        const auto expected = scalarCircuits[c].process (inputs[(size_t) c][(size_t) i], drives[(size_t) c][(size_t) i]);
                        worst = std::max (worst, std::abs (blockOutputs[(size_t) c][(size_t) i] - expected));
                    }
                }

                SCOPED_TRACE (testing::Message() << SimdKernels::active().name << ", type " << type << ", " << numCircuits
                                                 << " circuits" << (constantDrives ? ", constant drives" : ""));
                EXPECT_LT (worst, 2e-5f);
                // The key combines kernel name, type, count and drive mode, because a repeated key
                // would replace the earlier value.
                RecordProperty (std::string (SimdKernels::active().name) + "_worstDifference" + std::to_string (type) + "_"
                                    + std::to_string (numCircuits) + (constantDrives ? "_constant" : ""),
                                std::to_string (worst));
            }
        }
    }
}
