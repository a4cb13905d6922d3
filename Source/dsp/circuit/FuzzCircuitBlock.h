#pragma once

#include "CircuitStages.h"
#include "FuzzCircuit.h"

#include <cmath>
#include <type_traits>
#include <utility>

// FuzzCircuit::processBlock for one instruction set (Arch, an xsimd architecture):
// several circuits of one type over a block, stage by stage. The filters run
// sample by sample, the circuits side by side in the lanes of columns; the shaping
// stages in between run over every value of the stretch at once, in batches of
// lanes. In Tube the second stage's sag envelope feeds back through its shaper, so
// its coupling filter and sag step run with the circuits in the lanes of one batch,
// sample by sample, a batch of SagArch: Arch itself, or a narrower architecture the
// same processor runs where Arch has more lanes than the sag loop's few circuits use
// (sixteen-lane steps are slower there). Every stage is the same template process()
// is made of.
template <typename Arch, typename SagArch>
struct FuzzCircuitBlock
{
    using Batch = xsimd::batch<float, Arch>;
    using SagBatch = xsimd::batch<float, SagArch>;
    static constexpr int sagLanes = (int) SagBatch::size;
    static constexpr int lanes = (int) Batch::size;
    static constexpr size_t laneCount = Batch::size;

    static void run (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives, bool constantDrives,
                     int numCircuits, int numSamples) noexcept
    {
        switch (numCircuits)
        {
            case 1: runCircuits<1> (circuits, samples, drives, constantDrives, numSamples); break;
            case 2: runCircuits<2> (circuits, samples, drives, constantDrives, numSamples); break;
            case 3: runCircuits<3> (circuits, samples, drives, constantDrives, numSamples); break;
            case 4: runCircuits<4> (circuits, samples, drives, constantDrives, numSamples); break;
            case 5: runCircuits<5> (circuits, samples, drives, constantDrives, numSamples); break;
            case 6: runCircuits<6> (circuits, samples, drives, constantDrives, numSamples); break;
            case 7: runCircuits<7> (circuits, samples, drives, constantDrives, numSamples); break;
            case 8: runCircuits<8> (circuits, samples, drives, constantDrives, numSamples); break;
            default: break;
        }
    }

private:
    // One stretch of a block, its values interleaved circuit by circuit
    // ([i * numCircuits + c]), padded so that whole batches never leave it. The
    // pipelines below fill and drain at either end of a stretch, their loops running
    // alone meanwhile, so a stretch is long beside a piece (AVX-512's are 32 samples).
    static constexpr int stretchValues = 1024;

    struct Scratch
    {
        alignas (64) float values[(size_t) stretchValues + 2 * laneCount];
        alignas (64) float roots[(size_t) stretchValues + 2 * laneCount];
        alignas (64) float coupled[(size_t) stretchValues + 2 * laneCount];   // the coupling filters' outputs
    };

    // The same field of every circuit in the lanes of a batch; lanes past the last
    // circuit repeat it and are never written back.
    template <int numCircuits, typename B = Batch>
    static B gather (FuzzCircuit* const* circuits, float FuzzCircuit::* field) noexcept
    {
        alignas (64) float values[B::size];

        for (int k = 0; k < (int) B::size; ++k)
            values[k] = circuits[k < numCircuits ? k : numCircuits - 1]->*field;

        return B::load_aligned (values);
    }

    template <int numCircuits, typename B>
    static void scatter (FuzzCircuit* const* circuits, float FuzzCircuit::* field, B value) noexcept
    {
        alignas (64) float values[B::size];
        value.store_aligned (values);

        for (int k = 0; k < numCircuits; ++k)
            circuits[k]->*field = values[k];
    }

    // Applies fn to the values from..to - 1 of the stretch (from a whole batch on), a
    // batch at a time, from `source` (the values, or the coupling filters' outputs)
    // into the values; the last batch may run into the padding.
    template <typename B = Batch, typename Fn>
    static VELMORANT_ALWAYS_INLINE void acrossBatch (Scratch& scratch, const float* source, int k, Fn& fn) noexcept
    {
        fn (B::load_aligned (source + k), B::load_aligned (scratch.roots + k)).store_aligned (scratch.values + k);
    }

    // The same in batches of B, from a whole batch of B on.
    template <typename B = Batch, typename Fn>
    static void acrossValues (Scratch& scratch, int from, int to, Fn&& fn) noexcept
    {
        for (int k = from; k < to; k += (int) B::size)
            acrossBatch<B> (scratch, scratch.values, k, fn);
    }

    // The same two batches at a time, so that the long chains of dependent steps of
    // the two stand side by side in the code and the processor overlaps them; a whole
    // piece has an even number of batches.
    template <typename Fn>
    static void acrossValuesInPairs (Scratch& scratch, const float* source, int from, int to, Fn&& fn) noexcept
    {
        int k = from;

        for (; k + lanes < to; k += 2 * lanes)
        {
            acrossBatch (scratch, source, k, fn);
            acrossBatch (scratch, source, k + lanes, fn);
        }

        if (k < to)
            acrossBatch (scratch, source, k, fn);
    }

    template <int numCircuits>
    static void runCircuits (FuzzCircuit* const* circuits, float* const* samples, const float* const* drives,
                             bool constantDrives, int numSamples) noexcept
    {
        constexpr int stretch = stretchValues / numCircuits;
        Scratch scratch;
        const auto type = circuits[0]->type;

        // With one drive per circuit the roots repeat every numCircuits values, so
        // numCircuits batches of them repeat through every stretch.
        constexpr int patternValues = numCircuits * lanes;
        alignas (64) float pattern[(size_t) patternValues];

        if (constantDrives)
            for (int k = 0; k < patternValues; ++k)
                pattern[k] = std::sqrt (drives[k % numCircuits][0]);

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto n = numSamples - start < stretch ? numSamples - start : stretch;
            const auto count = n * numCircuits;
            const auto padded = (count + lanes - 1) / lanes * lanes;

            // r = sqrt (drive) of every sample, a batch at a time (the square root is
            // exact, so a batch gives the values one at a time would), then spread
            // over the stretch's values; circuits that share a drive share the roots.
            // Constant drives repeat their pattern.
            alignas (64) float line[(size_t) stretchValues + laneCount];

            if (constantDrives)
            {
                for (int k = 0; k < count; k += lanes)
                    Batch::load_aligned (pattern + k % patternValues).store_aligned (scratch.roots + k);
            }
            else
            {
                for (int c = 0; c < numCircuits; ++c)
                {
                    const auto* drive = drives[c] + start;

                    if (c == 0 || drives[c] != drives[c - 1])
                    {
                        int i = 0;

                        for (; i + lanes <= n; i += lanes)
                            xsimd::sqrt (Batch::load_unaligned (drive + i)).store_aligned (line + i);

                        for (; i < n; ++i)
                            line[i] = std::sqrt (drive[i]);
                    }

                    for (int i = 0; i < n; ++i)
                        scratch.roots[i * numCircuits + c] = line[i];
                }
            }

            for (int k = count; k < padded + lanes; ++k)
                scratch.values[k] = scratch.roots[k] = scratch.coupled[k] = 0.0f;

            float* block[(size_t) numCircuits];

            for (int c = 0; c < numCircuits; ++c)
                block[c] = samples[c] + start;

            if (type == 0)
                twoStages<numCircuits, false> (circuits, block, scratch, n,
                                               [] (Batch h) { return circuit::germaniumFirstStage (h); },
                                               [] (Batch e, Batch r) { return circuit::germaniumSecondStage (e, r); });
            else if (type == 1)
                twoStages<numCircuits, true> (circuits, block, scratch, n,
                                              [] (Batch h) { return circuit::siliconFirstStage (h); },
                                              [] (Batch e, Batch r) { return circuit::siliconSecondStage (e, r); });
            else
                tube<numCircuits> (circuits, block, scratch, n);
        }
    }

    // The filters' states of up to four circuits side by side, in the lanes of a
    // four-lane batch (of up to eight in an eight-lane batch where there are more than
    // four circuits and a batch holds eight or more): one filter step of every circuit
    // of a column is one vector step. A column reads and writes neighbouring values of the
    // stretch; lanes past its last circuit hold the next sample's values, are
    // computed along, and what they write is written over by that sample's own column.
    template <int numCircuits>
    static constexpr int columnLanesFor = numCircuits > 4 && lanes >= 8 ? 8 : 4;

    template <int numCircuits>
    using ColumnFor = std::conditional_t<(columnLanesFor<numCircuits> == lanes), Batch,
                                         xsimd::make_sized_batch_t<float, columnLanesFor<numCircuits>>>;

    template <int numCircuits>
    struct Columns
    {
        using Column = ColumnFor<numCircuits>;
        static constexpr int columnLanes = columnLanesFor<numCircuits>;
        static constexpr int count = (numCircuits + columnLanes - 1) / columnLanes;

        Column values[(size_t) count];
        float FuzzCircuit::* field;
        FuzzCircuit* const* circuits;

        Columns (FuzzCircuit* const* c, float FuzzCircuit::* f) noexcept : field (f), circuits (c)
        {
            for (int k = 0; k < count; ++k)
            {
                alignas (64) float lane[(size_t) columnLanes] {};

                for (int v = 0; v < columnLanes && k * columnLanes + v < numCircuits; ++v)
                    lane[v] = circuits[k * columnLanes + v]->*field;

                values[k] = Column::load_aligned (lane);
            }
        }

        void store() const noexcept
        {
            for (int k = 0; k < count; ++k)
            {
                alignas (64) float lane[(size_t) columnLanes];
                values[k].store_aligned (lane);

                for (int v = 0; v < columnLanes && k * columnLanes + v < numCircuits; ++v)
                    circuits[k * columnLanes + v]->*field = lane[v];
            }
        }

        Column& operator[] (int k) noexcept { return values[k]; }
        const Column& operator[] (int k) const noexcept { return values[k]; }

        // Input samples i of the circuits of column k, built in registers.
        static Column inputs (float* const* block, int k, int i) noexcept
        {
            const auto at = [&] (int v) { return k * columnLanes + v < numCircuits ? block[k * columnLanes + v][i] : 0.0f; };

            if constexpr (columnLanes == 8)
                return Column { at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7) };
            else
                return Column { at (0), at (1), at (2), at (3) };
        }
    };

    // Germanium and Silicon: input filter, first stage, coupling filter, second stage,
    // output filters (with Silicon's treble lift). The filters' recursions are
    // short but serial, so they run as a pipeline over pieces of pieceSamples
    // samples: while the input filters take one piece, the coupling filters take
    // the piece before it and the output filters the one before that, in the same
    // loop, so that the three chains overlap in the processor. Each piece's shaping
    // stages run across its values in between.
    static constexpr int pieceSamples = 2 * lanes;

    // Tube's pipeline is a piece deeper, and while it fills and drains at either end of a
    // stretch its loops run alone: its pieces are one batch of the sag loop's lanes (its
    // first stage is shaped in those batches too), so that less of the stretch runs so.
    static constexpr int tubePieceSamples = sagLanes;

    template <int numCircuits, bool presence, typename FirstStage, typename SecondStage>
    static void twoStages (FuzzCircuit* const* circuits, float* const* block, Scratch& scratch, int n,
                           FirstStage first, SecondStage second) noexcept
    {
        using Fields = Columns<numCircuits>;
        using Column = typename Fields::Column;
        constexpr int columnLanes = Fields::columnLanes;
        constexpr int numColumns = Fields::count;
        Fields inputState (circuits, &FuzzCircuit::inputState);
        const Fields inputCoeff (circuits, &FuzzCircuit::inputCoeff);
        Fields couplingState (circuits, &FuzzCircuit::couplingState);
        const Fields couplingCoeff (circuits, &FuzzCircuit::couplingCoeff);
        Fields presenceState (circuits, &FuzzCircuit::presenceState);
        const Fields presenceCoeff (circuits, &FuzzCircuit::presenceCoeff);
        Fields dcState (circuits, &FuzzCircuit::dcState);
        const Fields dcCoeff (circuits, &FuzzCircuit::dcCoeff);
        Fields outputState (circuits, &FuzzCircuit::outputState);
        const Fields outputCoeff (circuits, &FuzzCircuit::outputCoeff);
        auto* const values = scratch.values;
        const auto* const roots = scratch.roots;
        auto* const coupled = scratch.coupled;

        const auto inputAt = [&] (int k, int i)
        {
            const auto at = i * numCircuits + k * columnLanes;
            circuit::inputStage (Fields::inputs (block, k, i), inputState[k], inputCoeff[k],
                                 Column::load_unaligned (roots + at))
                .store_unaligned (values + at);
        };

        // Written apart from the values it reads, so that no sample's read waits for
        // the sample before it to be stored.
        const auto couplingAt = [&] (int k, int i)
        {
            const auto at = i * numCircuits + k * columnLanes;
            circuit::couplingStage (Column::load_unaligned (values + at), couplingState[k], couplingCoeff[k])
                .store_unaligned (coupled + at);
        };

        const auto outputAt = [&] (int k, int i)
        {
            auto y = Column::load_unaligned (values + i * numCircuits + k * columnLanes);

            if constexpr (presence)
                y = circuit::presenceLift (y, presenceState[k], presenceCoeff[k]);

            alignas (64) float out[(size_t) columnLanes];
            circuit::outputStage (y, dcState[k], dcCoeff[k], outputState[k], outputCoeff[k]).store_aligned (out);

            for (int v = 0; v < columnLanes && k * columnLanes + v < numCircuits; ++v)
                block[k * columnLanes + v][i] = out[v];
        };

        // Runs a filter step of column k over the samples of the piece starting at
        // `start`, if any.
        const auto overPiece = [n] (int k, int start, auto&& step)
        {
            for (int i = start < 0 ? n : start, end = start + pieceSamples < n ? start + pieceSamples : n; i < end; ++i)
                step (k, i);
        };

        const auto shapePiece = [&] (const float* source, int start, auto&& stage)
        {
            if (start >= 0 && start < n)
                acrossValuesInPairs (scratch, source, start * numCircuits,
                                     (start + pieceSamples < n ? start + pieceSamples : n) * numCircuits, stage);
        };

        for (int newest = 0; newest < n + 2 * pieceSamples; newest += pieceSamples)
        {
            const auto middle = newest - pieceSamples;
            const auto oldest = middle - pieceSamples;

            // Column by column, the last one first: what a column writes past its
            // circuits lands on the next sample's values of the columns before it,
            // which are written after it.
            for (int k = numColumns - 1; k >= 0; --k)
            {
                if (oldest >= 0 && newest + pieceSamples <= n)
                {
                    for (int t = 0; t < pieceSamples; ++t)
                    {
                        inputAt (k, newest + t);
                        couplingAt (k, middle + t);
                        outputAt (k, oldest + t);
                    }
                }
                else
                {
                    overPiece (k, newest, inputAt);
                    overPiece (k, middle, couplingAt);
                    overPiece (k, oldest, outputAt);
                }
            }

            shapePiece (values, newest, [first] (Batch h, Batch) { return first (h); });
            shapePiece (coupled, middle, second);
        }

        inputState.store();
        couplingState.store();
        presenceState.store();
        dcState.store();
        outputState.store();
    }

    // Tube: input filter and bias envelope sample by sample with the circuits side by
    // side in the lanes of columns (as twoStages runs its filters), the first stage
    // across values, then the coupling filter and the sag loop sample by sample with
    // the circuits in the lanes of one or two batches, then the output filters in
    // columns again. The sag loop waits on its own shaper at every sample, so the
    // block runs as a pipeline over pieces, as twoStages does: the bias envelopes of
    // one piece and the output filters of the piece three before it run in the same
    // loop as the sag loop of the piece two before it, and the first stage of the
    // piece between them is shaped in between, all in the time the sag loop waits.
    // What waits on the sag step is only the next sag step and its output's store.
    template <int numCircuits>
    static void tube (FuzzCircuit* const* circuits, float* const* block, Scratch& scratch, int n) noexcept
    {
        static_assert (numCircuits <= 2 * sagLanes, "at most two batches of Tube circuits");
        constexpr int firstGroup = numCircuits < sagLanes ? numCircuits : sagLanes;
        constexpr int secondGroup = numCircuits - firstGroup;

        using Fields = Columns<numCircuits>;
        using Column = typename Fields::Column;
        constexpr int columnLanes = Fields::columnLanes;
        Fields inputState (circuits, &FuzzCircuit::inputState);
        const Fields inputCoeff (circuits, &FuzzCircuit::inputCoeff);
        Fields biasState (circuits, &FuzzCircuit::biasState);
        const Fields biasAttack (circuits, &FuzzCircuit::biasAttack);
        const Fields biasRelease (circuits, &FuzzCircuit::biasRelease);
        Fields dcState (circuits, &FuzzCircuit::dcState);
        const Fields dcCoeff (circuits, &FuzzCircuit::dcCoeff);
        Fields outputState (circuits, &FuzzCircuit::outputState);
        const Fields outputCoeff (circuits, &FuzzCircuit::outputCoeff);
        SagLoop<numCircuits, firstGroup> first (circuits, 0);
        SagLoop<numCircuits, (secondGroup > 0 ? secondGroup : 1)> second (circuits, secondGroup > 0 ? sagLanes : 0);

        // Column by column, the last one first, as in twoStages.
        const auto biasAt = [&] (int i) VELMORANT_INLINE_LAMBDA
        {
            for (int k = Fields::count - 1; k >= 0; --k)
            {
                const auto at = i * numCircuits + k * columnLanes;
                const auto h = circuit::inputStage (Fields::inputs (block, k, i), inputState[k], inputCoeff[k],
                                                    Column::load_unaligned (scratch.roots + at));
                circuit::tubeBiasStage (h, biasState[k], biasAttack[k], biasRelease[k]).store_unaligned (scratch.values + at);
            }
        };

        const auto sagAt = [&] (int i) VELMORANT_INLINE_LAMBDA
        {
            first.step (scratch, i);

            if constexpr (secondGroup > 0)
                second.step (scratch, i);
        };

        const auto outputAt = [&] (int i) VELMORANT_INLINE_LAMBDA
        {
            for (int k = Fields::count - 1; k >= 0; --k)
            {
                const auto y = Column::load_unaligned (scratch.coupled + i * numCircuits + k * columnLanes);
                alignas (64) float out[(size_t) columnLanes];
                circuit::outputStage (y, dcState[k], dcCoeff[k], outputState[k], outputCoeff[k]).store_aligned (out);

                for (int v = 0; v < columnLanes && k * columnLanes + v < numCircuits; ++v)
                    block[k * columnLanes + v][i] = out[v];
            }
        };

        const auto overPiece = [n] (int start, auto&& step) VELMORANT_INLINE_LAMBDA
        {
            for (int i = start < 0 ? n : start, end = start + tubePieceSamples < n ? start + tubePieceSamples : n; i < end; ++i)
                step (i);
        };

        for (int newest = 0; newest < n + 3 * tubePieceSamples; newest += tubePieceSamples)
        {
            const auto middle = newest - tubePieceSamples;
            const auto sagging = middle - tubePieceSamples;
            const auto oldest = sagging - tubePieceSamples;

            if (oldest >= 0 && newest + tubePieceSamples <= n)
            {
                for (int t = 0; t < tubePieceSamples; ++t)
                {
                    biasAt (newest + t);
                    sagAt (sagging + t);
                    outputAt (oldest + t);
                }
            }
            else
            {
                overPiece (newest, biasAt);
                overPiece (sagging, sagAt);
                overPiece (oldest, outputAt);
            }

            if (middle >= 0 && middle < n)
                acrossValues<SagBatch> (scratch, middle * numCircuits,
                                        (middle + tubePieceSamples < n ? middle + tubePieceSamples : n) * numCircuits,
                                        [] (SagBatch l, SagBatch) { return circuit::tubeFirstStage (l); });
        }

        inputState.store();
        biasState.store();
        dcState.store();
        outputState.store();
        first.store();

        if constexpr (secondGroup > 0)
            second.store();
    }

    // The coupling filter and sag loop of the circuits first ... first + inGroup - 1 of
    // numCircuits, in the lanes of one batch, a sample at a time. Each sample's
    // outputs go to the coupled values, for the output filters: a batch written at a
    // sample's first circuit runs into the values of later circuits and samples,
    // which their own writes replace.
    template <int numCircuits, int inGroup>
    struct SagLoop
    {
        FuzzCircuit* const* group;
        int first;
        SagBatch couplingState, couplingCoeff, sagState, sagAttack, sagRelease;
        SagBatch sagGain;   // carried from sample to sample

        SagLoop (FuzzCircuit* const* circuits, int firstCircuit) noexcept
            : group (circuits + firstCircuit), first (firstCircuit),
              couplingState (gather<inGroup, SagBatch> (group, &FuzzCircuit::couplingState)),
              couplingCoeff (gather<inGroup, SagBatch> (group, &FuzzCircuit::couplingCoeff)),
              sagState (gather<inGroup, SagBatch> (group, &FuzzCircuit::sagState)),
              sagAttack (gather<inGroup, SagBatch> (group, &FuzzCircuit::sagAttack)),
              sagRelease (gather<inGroup, SagBatch> (group, &FuzzCircuit::sagRelease)),
              sagGain (circuit::tubeSagGain (sagState))
        {
        }

        VELMORANT_ALWAYS_INLINE void step (Scratch& scratch, int i) noexcept
        {
            const auto at = i * numCircuits + first;
            const auto a = SagBatch::load_unaligned (scratch.values + at);
            const auto r = SagBatch::load_unaligned (scratch.roots + at);
            const auto e = circuit::couplingStage (a, couplingState, couplingCoeff);
            circuit::tubeSecondStage (e, r, sagState, sagGain, sagAttack, sagRelease).store_unaligned (scratch.coupled + at);
        }

        void store() const noexcept
        {
            scatter<inGroup> (group, &FuzzCircuit::couplingState, couplingState);
            scatter<inGroup> (group, &FuzzCircuit::sagState, sagState);
        }
    };
};
