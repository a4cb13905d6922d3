// The whole audio path through processBlock: stereo, 512-sample host blocks,
// each fuzz type at 44.1, 48 and 96 kHz. "realtime" is seconds of audio
// processed per CPU second.

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;

    // One second of a decaying two-note chord with a little noise, new every second.
    juce::AudioBuffer<float> makeInput (double rate)
    {
        const auto length = (int) rate;
        juce::AudioBuffer<float> input (2, length);
        juce::Random random (5);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto t = i / rate;
                const auto note = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + ch) * t)
                                + 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 164.8 * t);
                input.setSample (ch, i, (float) (0.3 * std::exp (-3.0 * t) * note) + 0.002f * (random.nextFloat() - 0.5f));
            }
        }

        return input;
    }

    void setParameter (FuzzBoxProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void processBlockStereo (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        const auto type = (int) state.range (1);

        FuzzBoxProcessor processor;
        setParameter (processor, ParamIds::mode, (float) type);
        setParameter (processor, ParamIds::fuzz, 0.6f);
        setParameter (processor, ParamIds::gate, -70.0f);
        setParameter (processor, ParamIds::mix, 0.8f);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        const auto input = makeInput (rate);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);

            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            position += blockSize;

            if (position + blockSize > input.getNumSamples())
                position = 0;
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                         benchmark::Counter::kIsRate);
        state.SetLabel (Parameters::modeNames()[type].toStdString());
    }
}

BENCHMARK (processBlockStereo)
    ->ArgNames ({ "rate", "type" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
