// velmorant-render's work end to end: a minute of 48 kHz stereo read from a WAV
// file, run through the whole chain (the fullChain settings of velmorant_chain_bench)
// in 512-sample blocks and written to a WAV file. "realtime" is seconds of audio per
// second of wall-clock time, file reading and writing included. Per fuzz type and
// oversampling quality (0 standard, 1 high, 2 highest, as velmorant-render's --quality).

#include "BenchProcessing.h"
#include "BenchQuality.h"
#include "BenchSignals.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "render/AudioFileIO.h"
#include "render/OfflineRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int seconds = 60;
    constexpr int blockSize = 512;

    // Lays the chord buffer end to end 60 times, so at 48000 frames per chord each channel holds
    // 2,880,000 frames. The chord needs at least two channels, since both are copied by index.
    juce::File writeInput (const juce::File& folder)
    {
        const auto second = BenchSignals::chord (rate);
        juce::AudioBuffer<float> minute (2, second.getNumSamples() * seconds);

        for (int s = 0; s < seconds; ++s)
            for (int ch = 0; ch < 2; ++ch)
                minute.copyFrom (ch, s * second.getNumSamples(), second, ch, 0, second.getNumSamples());

        const auto file = folder.getChildFile ("minute.wav");
        AudioFileIO::writeWav (file, minute, rate);
        return file;
    }

    void renderMinute (benchmark::State& state)
    {
        const auto type = (int) state.range (0);
        const auto quality = (int) state.range (1);
        // Only supplies an unused path; the directory made there holds both WAV files.
        const juce::TemporaryFile folderName;
        const auto folder = folderName.getFile();
        folder.createDirectory();
        // Written once, ahead of the timed loop, so making the input does not count towards the
        // result.
        const auto input = writeInput (folder);
        const auto output = folder.getChildFile ("out.wav");

        // The whole body is timed. A new processor each pass keeps filter and gain state from
        // carrying over, at the price of timing its construction and setup too.
        for (auto _ : state)
        {
            FuzzBoxProcessor processor;
            auto& parameters = processor.apvts;
            BenchProcessing::setParameter (parameters, ParamIds::mode, (float) type);
            BenchProcessing::setParameter (parameters, ParamIds::fuzz, 0.7f);
            BenchProcessing::setParameter (parameters, ParamIds::gate, -70.0f);
            BenchProcessing::setParameter (parameters, ParamIds::mix, 0.8f);
            BenchProcessing::setParameter (parameters, ParamIds::autoGain, 1.0f);

            for (const auto* side : { "in", "out" })
            {
                // Joined with the suffixes below this gives parameter IDs such as "inEqOn" and
                // "outLowGain". Each joined string lives until its call returns, which keeps the
                // raw pointer valid.
                const juce::String prefix (side);
                BenchProcessing::setParameter (parameters, (prefix + "EqOn").toRawUTF8(), 1.0f);
                BenchProcessing::setParameter (parameters, (prefix + "LowGain").toRawUTF8(), 4.0f);
                BenchProcessing::setParameter (parameters, (prefix + "MidGain").toRawUTF8(), -3.0f);
                BenchProcessing::setParameter (parameters, (prefix + "HighGain").toRawUTF8(), 2.5f);
                BenchProcessing::setParameter (parameters, (prefix + "Level").toRawUTF8(), -1.0f);
            }

            BenchQuality::apply (processor, quality);
            AudioFileIO::Audio audio;

            // The order matters: prepare takes its channel count and sample rate from the file
            // just read, and is skipped if reading fails.
            if (AudioFileIO::readWav (input, audio).failed()
                || OfflineRenderer::prepare (processor, audio.samples.getNumChannels(), audio.sampleRate, blockSize).failed())
            {
                state.SkipWithError ("cannot read or prepare");
                // SkipWithError does not leave the loop by itself; break does, and still reaches
                // the folder cleanup.
                break;
            }

            OfflineRenderer::render (processor, audio.samples, blockSize, true, [] (double) {});

            if (AudioFileIO::writeWav (output, audio.samples, audio.sampleRate).failed())
            {
                state.SkipWithError ("cannot write");
                break;
            }
        }

        folder.deleteRecursively();
        // kIsRate divides by elapsed time: 2 passes make 120 seconds of audio, so 4 seconds of run
        // time would show as 30.
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
        state.SetLabel (Parameters::modeNames()[type].toStdString() + " " + BenchQuality::name (quality));
    }
}

// Nine combinations run, two passes each. UseRealTime bases the rate on wall-clock time, so
// waiting on files counts; CPU time would leave it out.
BENCHMARK (renderMinute)
    ->ArgNames ({ "type", "quality" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);
