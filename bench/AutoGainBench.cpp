// The cost of the auto gain: the whole chain with "autogain" on (48 kHz stereo,
// 512-sample host blocks, each fuzz type), and the auto gain's analysis alone on
// the same kind of signal, so that its share of the chain can be read off.
// "realtime" is seconds of audio processed per CPU second.

#include "BenchProcessing.h"
#include "dsp/autogain/AutoGain.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Two seconds of decaying chords, a new one every half second, around -20 dBFS.
    juce::AudioBuffer<float> makeInput()
    {
        const auto length = (int) (2.0 * sampleRate);
        juce::AudioBuffer<float> input (2, length);
        const double roots[] = { 82.41, 110.0, 146.83, 98.0 };

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto chord = (i / (int) (0.5 * sampleRate)) % 4;
                const auto t = (i % (int) (0.5 * sampleRate)) / sampleRate;
                double x = 0.0;

                for (const double ratio : { 1.0, 1.5, 2.0, 2.52 })
                    for (int h = 1; h <= 6; ++h)
                        x += std::sin (2.0 * juce::MathConstants<double>::pi * roots[chord] * ratio * h * (t + 0.001 * ch)) / (h * h);

                input.setSample (ch, i, (float) (0.06 * std::exp (-4.0 * t) * x));
            }
        }

        return input;
    }

    void setParameter (FuzzBoxProcessor& processor, const char* id, float value)
    {
        BenchProcessing::setParameter (processor.apvts, id, value);
    }

    void chainWithAutoGain (benchmark::State& state)
    {
        const auto type = (int) state.range (0);

        FuzzBoxProcessor processor;
        setParameter (processor, ParamIds::mode, (float) type);
        setParameter (processor, ParamIds::fuzz, 0.6f);
        setParameter (processor, ParamIds::autoGain, 1.0f);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        const auto input = makeInput();
        BenchProcessing::streamBlocks (state, processor, input, blockSize);
        BenchProcessing::setRealtimeCounter (state, blockSize, sampleRate);
        state.SetLabel (Parameters::modeNames()[type].toStdString());
    }

    // The analysis alone: dry is the input, wet a saturated copy of it; the model
    // voices always run all three types, so the type matters little here. With
    // inputEq:1 the input equaliser changes the sound, so the two tracking voices run
    // as well, at every controller step.
    void autoGainAnalysis (benchmark::State& state)
    {
        AutoGain autoGain;
        autoGain.reset (sampleRate);

        const auto input = makeInput();
        juce::AudioBuffer<float> wet (input);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < wet.getNumSamples(); ++i)
                wet.setSample (ch, i, 0.3f * std::tanh (20.0f * input.getSample (ch, i)));

        std::vector<float> mono ((size_t) input.getNumSamples());

        for (int i = 0; i < input.getNumSamples(); ++i)
            mono[(size_t) i] = (input.getSample (0, i) + 0.7f * input.getSample (1, i)) / 1.7f;

        const std::vector<float> eqAmount ((size_t) blockSize, 1.0f), fuzz ((size_t) blockSize, 0.6f),
            lowGain ((size_t) blockSize, 0.606f), highGain ((size_t) blockSize, 1.765f),
            ones ((size_t) blockSize, 1.0f);
        std::vector<float> gains ((size_t) blockSize), mixCorrections ((size_t) blockSize);

        AutoGain::Settings settings;
        settings.fuzz = fuzz.data();
        settings.lowGain = lowGain.data();
        settings.highGain = highGain.data();
        settings.mix = ones.data();
        settings.volume = ones.data();
        settings.inputEqActive = state.range (0) != 0;
        int position = 0;

        for (auto _ : state)
        {
            const float* dry[2] { input.getReadPointer (0, position), input.getReadPointer (1, position) };
            const float* wetSamples[2] { wet.getReadPointer (0, position), wet.getReadPointer (1, position) };

            AutoGain::Signals signals;
            signals.cleanInput = signals.eqInput = signals.fuzzInput = mono.data() + position;
            signals.eqAmount = eqAmount.data();
            signals.dry = dry;
            signals.wet = wetSamples;
            signals.numChannels = 2;
            signals.numSamples = blockSize;

            autoGain.process (signals, settings, gains.data(), mixCorrections.data());
            benchmark::DoNotOptimize (gains.data());
            position = position + 2 * blockSize > input.getNumSamples() ? 0 : position + blockSize;
        }

        BenchProcessing::setRealtimeCounter (state, blockSize, sampleRate);
    }
}

BENCHMARK (chainWithAutoGain)->ArgName ("type")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK (autoGainAnalysis)->ArgName ("inputEq")->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
