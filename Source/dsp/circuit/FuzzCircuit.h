#pragma once

// One channel of the fuzz pedal: two biased, asymmetric nonlinear stages with a
// high-pass coupling between them, then a DC blocker and a low-pass.
// Types: 0 Germanium, 1 Silicon, anything else Tube.
// A plain value type in single precision; process() allocates nothing.
class FuzzCircuit
{
public:
    // Sets every coefficient for `type` (0, 1 or 2) at `rate` Hz and restarts the
    // circuit from its idle state, so that silence in gives silence out at once.
    void prepare (int type, double rate) noexcept;

    // One sample. `drive` is the linear drive gain from driveGain() (at least 0).
    float process (float x, float drive) noexcept;

    // The most circuits processBlock() runs side by side.
    static constexpr int maxBlockCircuits = 8;

    // process() for 1 to 8 circuits of the same type over a block, side by side:
    // circuit c turns samples[c][0 ... numSamples - 1] in place, with the drive gain
    // drives[c][i] for sample i, or drives[c][0] for every sample with constantDrives
    // set. The same arithmetic as process(), stage by stage:
    // the filters sample by sample, the shaping stages across all the block's values
    // at once in SIMD lanes (the widest instruction set the processor has, see
    // SimdKernels), with vector versions of tanh, exp and the knee's powers. So the
    // output matches process() to float rounding, at a fraction of its cost.
    static void processBlock (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives,
                              int numCircuits, int numSamples, bool constantDrives = false) noexcept;

private:
    template <typename Arch, typename SagArch>
    friend struct FuzzCircuitBlock;

    int type = 0;
    float inputCoeff = 0.0f;
    float inputState = 0.0f;
    float couplingCoeff = 0.0f;
    float couplingState = 0.0f;
    float dcCoeff = 0.0f;
    float dcState = 0.0f;
    float outputCoeff = 0.0f;
    float outputState = 0.0f;
    float presenceCoeff = 0.0f;
    float presenceState = 0.0f;
    float biasAttack = 0.0f;
    float biasRelease = 0.0f;
    float sagAttack = 0.0f;
    float sagRelease = 0.0f;
    float biasState = 0.0f;
    float sagState = 0.0f;
};

// The drive law: the "fuzz" setting (0 ... 1) and the fuzz type give the linear
// drive gain. Germanium 6 ... 54 dB, Silicon 10 ... 62 dB, Tube 0 ... 42 dB.
float driveGain (int type, float fuzz) noexcept;
