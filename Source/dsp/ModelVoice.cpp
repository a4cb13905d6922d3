/*
 * Sets up a model voice and runs the filtering and energy sums of two voices at once, one voice
 * per double-precision lane. accumulatePair() loads both voices' filters and sums into registers,
 * works on these copies through the block, and writes them back at the end. Blocks can therefore
 * follow each other, or single-sample accumulate() calls, without a break in the state. prepare()
 * must run first, since it supplies the coefficients.
 */
#include "ModelVoice.h"

#include "Float4.h"

#include <cmath>

void ModelVoice::prepare (int type, double analysisRate, float linearDrive) noexcept
{
    circuit.prepare (type, analysisRate);
    // One-pole coefficients exp (-2 pi fc / rate). At 24 kHz they are about 0.844 for the low
    // branch and 0.712 for the high one; nearer to 1 means slower smoothing.
    lowCoeff = (float) std::exp (-4084.070449666731 / analysisRate);  // 650 Hz
    highCoeff = (float) std::exp (-8168.140899333462 / analysisRate); // 1300 Hz
    lowState = highState = 0.0f;
    lowWeighting.prepare (analysisRate);
    highWeighting.prepare (analysisRate);
    drive = linearDrive;
    sums = reference = candidate = {};
}

namespace
{
    // One KWeighting per lane: coefficients and states of two filters side by side.
    struct WeightingPair
    {
        Double2 shelfB0, shelfB1, shelfB2, shelfA1, shelfA2;
        Double2 highPassB0, highPassB1, highPassB2, highPassA1, highPassA2;
        Double2 shelfS1, shelfS2, highPassS1, highPassS2;

        // The member pointer picks the field, a's value going to lane 0 and b's to lane 1. split()
        // relies on the same order.
        static Double2 both (const KWeighting& a, const KWeighting& b, double KWeighting::* field) noexcept
        {
            return Double2::fromPair (a.*field, b.*field);
        }

        static void split (Double2 value, KWeighting& a, KWeighting& b, double KWeighting::* field) noexcept
        {
            double values[2];
            value.store (values);
            a.*field = values[0];
            b.*field = values[1];
        }

        // Takes a copy: the two filters keep their old states until storeStates() is called.
        WeightingPair (const KWeighting& a, const KWeighting& b) noexcept
            : shelfB0 (both (a, b, &KWeighting::shelfB0)), shelfB1 (both (a, b, &KWeighting::shelfB1)),
              shelfB2 (both (a, b, &KWeighting::shelfB2)), shelfA1 (both (a, b, &KWeighting::shelfA1)),
              shelfA2 (both (a, b, &KWeighting::shelfA2)), highPassB0 (both (a, b, &KWeighting::highPassB0)),
              highPassB1 (both (a, b, &KWeighting::highPassB1)), highPassB2 (both (a, b, &KWeighting::highPassB2)),
              highPassA1 (both (a, b, &KWeighting::highPassA1)), highPassA2 (both (a, b, &KWeighting::highPassA2)),
              shelfS1 (both (a, b, &KWeighting::shelfS1)), shelfS2 (both (a, b, &KWeighting::shelfS2)),
              highPassS1 (both (a, b, &KWeighting::highPassS1)), highPassS2 (both (a, b, &KWeighting::highPassS2))
        {
        }

        // Only the states go back, as process() leaves the coefficients unchanged.
        void storeStates (KWeighting& a, KWeighting& b) const noexcept
        {
            split (shelfS1, a, b, &KWeighting::shelfS1);
            split (shelfS2, a, b, &KWeighting::shelfS2);
            split (highPassS1, a, b, &KWeighting::highPassS1);
            split (highPassS2, a, b, &KWeighting::highPassS2);
        }

        // KWeighting::process, lane by lane.
        Double2 process (Double2 x) noexcept
        {
            // The order matters: y1 needs the old shelfS1, and the new shelfS1 needs the old
            // shelfS2, so each state is overwritten only after its last use. The high-pass follows
            // the same pattern.
            const auto y1 = shelfB0 * x + shelfS1;
            shelfS1 = shelfB1 * x - shelfA1 * y1 + shelfS2;
            shelfS2 = shelfB2 * x - shelfA2 * y1;

            const auto y2 = highPassB0 * y1 + highPassS1;
            highPassS1 = highPassB1 * y1 - highPassA1 * y2 + highPassS2;
            highPassS2 = highPassB2 * y1 - highPassA2 * y2;
            return y2;
        }
    };
}

// a and b must be different voices. Given the same one twice, both lanes would start from the same
// state and b's results would replace a's. With n = 0 everything is written back unchanged.
void ModelVoice::accumulatePair (ModelVoice& a, ModelVoice& b, const float* ya, const float* yb, int n,
                                 double decimation) noexcept
{
    WeightingPair low (a.lowWeighting, b.lowWeighting), high (a.highWeighting, b.highWeighting);
    auto lowA = a.lowState, highA = a.highState, lowB = b.lowState, highB = b.highState;
    const auto f = Double2::broadcast (decimation);
    // The sums continue from their present values, so several blocks can add up to one controller
    // step.
    auto sumLow = Double2::fromPair (a.sums.low, b.sums.low);
    auto sumHigh = Double2::fromPair (a.sums.high, b.sums.high);
    auto sumCross = Double2::fromPair (a.sums.cross, b.sums.cross);

    for (int i = 0; i < n; ++i)
    {
        const auto yA = ya[i], yB = yb[i];
        // Moves the state towards the input by 1 - coefficient: from 0 with an input of 1 and a
        // coefficient of 0.844 it becomes 0.156. This part stays in single precision, as in
        // accumulate().
        lowA = (lowA - yA) * a.lowCoeff + yA;
        highA = (highA - yA) * a.highCoeff + yA;
        lowB = (lowB - yB) * b.lowCoeff + yB;
        highB = (highB - yB) * b.highCoeff + yB;

        const auto kl = low.process (Double2::fromPair ((double) lowA, (double) lowB));
        const auto kh = high.process (Double2::fromPair ((double) (yA - highA), (double) (yB - highB)));
        // Each product is grouped as in accumulate(), because a different grouping could round
        // differently. The factor f makes one decimated sample count as the base-rate samples it
        // stands for.
        sumLow = sumLow + f * (kl * kl);
        sumHigh = sumHigh + f * (kh * kh);
        sumCross = sumCross + f * kl * kh;
    }

    // Without this write-back the next block would restart from stale states and produce a jump at
    // the block boundary.
    a.lowState = lowA;
    a.highState = highA;
    b.lowState = lowB;
    b.highState = highB;
    low.storeStates (a.lowWeighting, b.lowWeighting);
    high.storeStates (a.highWeighting, b.highWeighting);

    double lowSums[2], highSums[2], crossSums[2];
    sumLow.store (lowSums);
    sumHigh.store (highSums);
    sumCross.store (crossSums);
    a.sums = { lowSums[0], highSums[0], crossSums[0] };
    b.sums = { lowSums[1], highSums[1], crossSums[1] };
}
