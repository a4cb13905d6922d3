// Both equalisers over stereo 512-sample chunks, driven the way the chain drives
// them (update(), processBlock(), the on/off crossfade): idle (static sections) and with all six bands gliding. "realtime" is
// seconds of audio processed per CPU second; compare the idle figure with the
// whole chain's processBlock benchmark at the same rate.

#include "BenchProcessing.h"
#include "dsp/eq/ThreeBandEq.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;

    void setRaw (FuzzBoxProcessor& processor, const juce::String& id, float value)
    {
        processor.apvts.getRawParameterValue (id)->store (value);
    }

    // Every band away from 0 dB, so nothing is trivially transparent.
    void setSide (FuzzBoxProcessor& processor, const juce::String& side, bool alternate)
    {
        setRaw (processor, side + ParamIds::lowGain, alternate ? -6.0f : 6.0f);
        setRaw (processor, side + ParamIds::lowFreq, alternate ? 300.0f : 80.0f);
        setRaw (processor, side + ParamIds::midGain, alternate ? 9.0f : -4.0f);
        setRaw (processor, side + ParamIds::midFreq, alternate ? 2500.0f : 700.0f);
        setRaw (processor, side + ParamIds::midQ, alternate ? 2.5f : 0.7f);
        setRaw (processor, side + ParamIds::highGain, alternate ? -8.0f : 5.0f);
        setRaw (processor, side + ParamIds::highFreq, alternate ? 9000.0f : 2500.0f);
    }

    // update(), processBlock() and the on/off crossfade, as in the processor's chunk.
    void runEqualiser (ThreeBandEq& eq, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& equalised,
                       float* amounts) noexcept
    {
        eq.update();
        eq.processBlock (block.getArrayOfReadPointers(), equalised.getArrayOfWritePointers(), 2,
                         block.getNumSamples(), amounts);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* const x = block.getWritePointer (ch);
            const auto* const y = equalised.getReadPointer (ch);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float a = amounts[i];
                x[i] = a >= 1.0f ? y[i] : (a <= 0.0f ? x[i] : x[i] + (y[i] - x[i]) * a);
            }
        }
    }

    void equalisers (benchmark::State& state, bool gliding)
    {
        const auto rate = (double) state.range (0);

        FuzzBoxProcessor processor;
        ThreeBandEq inputEq, outputEq;
        inputEq.attach (processor.apvts, ParamIds::inPrefix);
        outputEq.attach (processor.apvts, ParamIds::outPrefix);
        setSide (processor, ParamIds::inPrefix, false);
        setSide (processor, ParamIds::outPrefix, false);
        inputEq.prepare (rate);
        outputEq.prepare (rate);

        juce::AudioBuffer<float> block (2, blockSize), equalised (2, blockSize);
        float amounts[blockSize] {};
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 0.25f * (random.nextFloat() - 0.5f));

        bool alternate = false;
        bool allGliding = true;

        for (auto _ : state)
        {
            if (gliding)
            {
                // A new target every chunk, long before the 6 ms glides settle.
                alternate = ! alternate;
                setSide (processor, ParamIds::inPrefix, alternate);
                setSide (processor, ParamIds::outPrefix, alternate);
            }

            runEqualiser (inputEq, block, equalised, amounts);
            runEqualiser (outputEq, block, equalised, amounts);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            // Keep the block from decaying or growing over millions of passes.
            block.applyGain (0.999f);
            for (int band = 0; band < 3; ++band)
                allGliding = allGliding && inputEq.gainGlides[band].moving == gliding && outputEq.gainGlides[band].moving == gliding;
        }

        if (! allGliding)
            state.SkipWithError ("the bands were not in the state this benchmark measures");

        BenchProcessing::setRealtimeCounter (state, blockSize, rate);
    }

    void equalisersIdle (benchmark::State& state) { equalisers (state, false); }
    void equalisersGliding (benchmark::State& state) { equalisers (state, true); }
}

BENCHMARK (equalisersIdle)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (equalisersGliding)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
