/*
 * Renders short sine files through the command-line tool in a separate process, then judges it by
 * its exit code, its printed text and the files it leaves. Each test takes a folder of its own
 * from the fixture, passes full paths inside it to the tool and reads rendered files back as float
 * samples. Renders are compared with the input or with one another rather than with stored audio,
 * so a zero difference means that two command lines led to the same sound. An exit code of 0
 * stands for success and 2 for a refused request.
 */
#include <gtest/gtest.h>

#include "support/ToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

// Runs the built velmorant-render binary as a user would.
namespace
{
using Run = ToolRun::Result;

// A tool that cannot be started comes back with exit code -1, which matches neither the 0 nor the
// 2 expected below, so it cannot pass for refused input.
Run render (const juce::StringArray& args)
{
    return ToolRun::run (VELMORANT_RENDER_BINARY, args);
}

namespace TestMaxDifference
{
    // The largest difference between two renders of the same shape (infinity if the shapes differ).
    float of (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The shapes are compared first because the loops below index b with the bounds of a.
        // Infinity fails an exact comparison with 0, so such a check covers the shape as well as
        // the samples.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return std::numeric_limits<float>::infinity();

        auto largest = 0.0f;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return largest;
    }
}

class RenderTool : public ToolRun::FolderTest
{
protected:
    // Writes a 48 kHz WAV file into the test's folder; the default length of 24000 samples is half
    // a second. isFloat only states what the caller expects of bits: 32 bits means float samples
    // here, 16 and 24 mean integers.
    juce::File writeInput (const juce::String& name, int numChannels, int bits, bool isFloat, int length = 24000)
    {
        juce::AudioBuffer<float> audio (numChannels, length);
        // A sine of about 382 Hz (0.05 radians a sample) with a peak of 0.25. Adding ch shifts
        // each channel by one radian, so the channels differ and a swap of left and right would
        // show.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i, 0.25f * (float) std::sin (0.05 * i + ch));

        auto file = dir.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. Both close when this method returns, which
        // completes the WAV header before the tool opens the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 48000.0, (unsigned) numChannels, bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        EXPECT_EQ (isFloat, bits == 32);
        writer->writeFromAudioSampleBuffer (audio, 0, length);
        return file;
    }

    // Reads a whole WAV file as float samples, whatever its bit depth. A file that cannot be read
    // as WAV gives an empty buffer and leaves the two optional results untouched, so callers set
    // those to 0 beforehand.
    static juce::AudioBuffer<float> read (const juce::File& file, double* sampleRate = nullptr, int* bits = nullptr)
    {
        juce::WavAudioFormat wav;
        // The reader owns the released stream; true has the stream deleted as well when no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        return audio;
    }

    // Counts the files directly in the test's folder, not folders and not what lies inside them.
    int allFilesIn() const { return (int) dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(); }
};

TEST_F (RenderTool, RendersEveryInputFormatToFloatWavOfTheSameShape)
{
    struct Case { const char* name; int channels; int bits; };
    const Case cases[] = { { "mono16.wav", 1, 16 }, { "stereo24.wav", 2, 24 }, { "stereo32f.wav", 2, 32 } };

    for (const auto& c : cases)
    {
        const auto in = writeInput (c.name, c.channels, c.bits, c.bits == 32);
        // The prefix keeps the output apart from the input, which lies in the same folder.
        const auto out = dir.getChildFile (juce::String ("out-") + c.name);
        const auto result = render ({ "--set", "fuzz=0.8", "--set", "mode=Silicon", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        double rate = 0;
        int bits = 0;
        const auto audio = read (out, &rate, &bits);
        EXPECT_EQ (audio.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (audio.getNumSamples(), 24000) << c.name;
        EXPECT_EQ (rate, 48000.0);
        EXPECT_EQ (bits, 32);
    }
}

// At every quality (whose latency is 4 or 5 samples at 48 kHz) the dropped latency is the
// one the quality gives.
TEST_F (RenderTool, CompensatedDryRenderLinesUpWithTheInput)
{
    const auto in = writeInput ("in.wav", 2, 32, true);
    const auto input = read (in);

    for (const auto* quality : { "standard", "high", "highest" })
    {
        SCOPED_TRACE (quality);
        const auto out = dir.getChildFile (juce::String ("dry-") + quality + ".wav");
        // With mix=0 the output should be the plain input, delayed only by the latency that
        // --compensate drops. The 24000 samples make 240 blocks of 100, a size that is not a power
        // of two.
        const auto result = render ({ "--compensate", "--quality", quality, "--block", "100", "--set", "mix=0",
                                      in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto output = read (out);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // A slip of one sample would show clearly: the sine changes by up to 0.25 * 0.05 = 0.0125
        // a sample, far above the tolerance of 0.000001.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i), 1.0e-6f) << ch << " " << i;
    }
}

TEST_F (RenderTool, SavedStateCarriesTheSettingsToTheNextRender)
{
    const auto in = writeInput ("in.wav", 1, 16, false);
    const auto state = dir.getChildFile ("tube.state");
    // The values are written as a user would type them: names, an infinite floor, and numbers with
    // a unit.
    auto first = render ({ "--set", "mode=Tube", "--set", "gate=Off", "--set", "gateFloor=-inf", "--set", "inHighFreq=3.2 kHz",
                           "--set", "tone=30 %", "--save-state", state.getFullPathName(),
                           in.getFullPathName(), dir.getChildFile ("a.wav").getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_TRUE (state.existsAsFile());

    // No --set is given here, so the settings can come only from the state file.
    auto second = render ({ "--state", state.getFullPathName(), in.getFullPathName(), dir.getChildFile ("b.wav").getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.output;

    const auto a = read (dir.getChildFile ("a.wav"));
    const auto b = read (dir.getChildFile ("b.wav"));
    // Equal lengths are required first, as the loop indexes b with the length of a. The samples
    // must then match exactly, with no tolerance.
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;

    const auto table = render ({ "--params" });
    EXPECT_EQ (table.exitCode, 0);
    EXPECT_TRUE (table.output.contains ("gateFloor"));
}

// --presets lists every factory preset as its name, a tab and its description; --preset
// starts from one, and a --set after it adjusts it as it would any state; an unknown name
// is answered with the nearest ones.
TEST_F (RenderTool, PresetsAreListedAndAPresetIsTheStartForSet)
{
    const auto list = render ({ "--presets" });
    ASSERT_EQ (list.exitCode, 0) << list.output;
    juce::StringArray lines;
    // The end is trimmed because a final line break would add an empty line, which has no tab and
    // would fail the check below.
    lines.addLines (list.output.trimEnd());
    EXPECT_GE (lines.size(), 16);
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.containsChar ('\t') && line.upToFirstOccurrenceOf ("\t", false, false).isNotEmpty()
                     && line.fromFirstOccurrenceOf ("\t", false, false).length() > 10) << line;
    }
    EXPECT_TRUE (lines.contains ("Doom Gate\tDark, heavy and gated slow riffs with a deep low end."));

    const auto in = writeInput ("in.wav", 2, 16, false);
    const auto path = [this] (const char* name) { return dir.getChildFile (name).getFullPathName(); };
    // Renders with the given options and returns the audio. The state is saved beside the output,
    // so "preset.wav" also leaves "preset.wav.state", which is read further down. The exit code is
    // checked with EXPECT because ASSERT can be used only in functions that return void.
    const auto run = [&] (const juce::StringArray& args, const char* out)
    {
        auto all = args;
        all.addArray ({ "--save-state", path ((juce::String (out) + ".state").toRawUTF8()), in.getFullPathName(), path (out) });
        const auto result = render (all);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return read (dir.getChildFile (out));
    };

    // "Doom Gate" by hand: the Tube type and the table's six settings.
    const auto byHand = run ({ "--set", "mode=Tube", "--set", "fuzz=1", "--set", "tone=0.25", "--set", "gate=-45", "--set", "gateRelease=200",
                               "--set", "outLowGain=4", "--set", "outLowFreq=90" }, "hand.wav");
    // The name is in lower case here and capitalised in the next render, so both spellings have to
    // find the preset.
    const auto preset = run ({ "--preset", "doom gate" }, "preset.wav");
    const auto adjusted = run ({ "--preset", "Doom Gate", "--set", "fuzz=0.5" }, "adjusted.wav");
    const auto adjustedByHand = run ({ "--set", "mode=Tube", "--set", "fuzz=0.5", "--set", "tone=0.25", "--set", "gate=-45", "--set", "gateRelease=200",
                                       "--set", "outLowGain=4", "--set", "outLowFreq=90" }, "adjusted-hand.wav");
    EXPECT_EQ (TestMaxDifference::of (byHand, preset), 0.0f);
    EXPECT_EQ (TestMaxDifference::of (adjusted, adjustedByHand), 0.0f);
    EXPECT_GT (TestMaxDifference::of (preset, adjusted), 0.01f);
    // A state saved after a preset is a plain state block, not a preset's.
    EXPECT_FALSE (dir.getChildFile ("preset.wav.state").loadFileAsString().contains ("factoryPreset"));

    // One wrong word is close enough for the tool to suggest the real name, which it prints in
    // quotes.
    const auto unknown = render ({ "--preset", "Doom Gait", in.getFullPathName(), path ("x.wav") });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("\"Doom Gate\"")) << unknown.output;
}

// --quality standard is the render without the option, sample for sample; high and
// highest fuzz the same input differently from it and from each other, and the setting
// is saved with --save-state, so that a render from that state matches.
TEST_F (RenderTool, QualityChoosesTheOversamplingAndIsSavedWithTheState)
{
    const auto in = writeInput ("in.wav", 2, 32, true, 12000);
    const auto state = dir.getChildFile ("high.state");
    // The order matters: "high" writes the state file that "from-state" reads, so it has to be
    // rendered earlier.
    const juce::String names[] { "plain", "standard", "high", "highest", "from-state" };

    for (const auto& name : names)
    {
        // These two settings are the same for all five renders, and so also in the saved state.
        // That leaves the quality as the one setting that differs.
        juce::StringArray args { "--set", "fuzz=1", "--set", "autogain=0" };

        if (name == "from-state")
            args.addArray ({ "--state", state.getFullPathName() });
        else if (name != "plain")
            args.addArray ({ "--quality", name });

        if (name == "high")
            args.addArray ({ "--save-state", state.getFullPathName() });

        args.addArray ({ in.getFullPathName(), dir.getChildFile (name + ".wav").getFullPathName() });
        const auto result = render (args);
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;
    }

    const auto renderOf = [this] (const juce::String& name) { return read (dir.getChildFile (name + ".wav")); };
    const auto plain = renderOf ("plain");
    const auto high = renderOf ("high");
    // Renders that should match must do so exactly, while those that should differ have to pass a
    // small threshold. It is lower between high and highest than between plain and high.
    EXPECT_EQ (TestMaxDifference::of (plain, renderOf ("standard")), 0.0f);
    EXPECT_GT (TestMaxDifference::of (plain, high), 1.0e-3f);
    EXPECT_GT (TestMaxDifference::of (high, renderOf ("highest")), 1.0e-4f);
    EXPECT_EQ (TestMaxDifference::of (high, renderOf ("from-state")), 0.0f);
}

TEST_F (RenderTool, BadInputGivesOneLineExitTwoAndNoOutputFile)
{
    const auto in = writeInput ("in.wav", 2, 16, false);
    const auto notWav = dir.getChildFile ("notes.txt");
    notWav.replaceWithText ("not audio");
    const auto out = dir.getChildFile ("out.wav").getFullPathName();
    const auto inPath = in.getFullPathName();

    // Both spelling and position are covered: "High" is refused where "high" is accepted, and
    // --quality or --preset as the last argument has no value to take.
    const juce::StringArray cases[] = {
        { dir.getChildFile ("missing.wav").getFullPathName(), out },
        { notWav.getFullPathName(), out },
        { "--set", "nosuch=1", inPath, out },
        { "--set", "fuzz=30", inPath, out },
        { "--set", "fuzz=loud", inPath, out },
        { "--set", "mode=Diode", inPath, out },
        { "--set", "fuzz", inPath, out },
        { "--block", "0", inPath, out },
        { "--quality", "best", inPath, out },
        { "--quality", "High", inPath, out },
        { inPath, out, "--quality" },
        { "--state", notWav.getFullPathName(), inPath, out },
        { "--frobnicate", inPath, out },
        { "--preset", "Doom Gait", inPath, out },
        { inPath, out, "--preset" },
        { inPath },
        { inPath, dir.getChildFile ("no/such/dir/out.wav").getFullPathName() },
    };

    for (const auto& args : cases)
    {
        const auto result = render (args);
        EXPECT_EQ (result.exitCode, 2) << args.joinIntoString (" ");
        // Standard output and error arrive together, so text printed to either before the message
        // would fail this check. The next one allows a line break only at the end.
        EXPECT_TRUE (result.output.startsWith ("velmorant-render: ")) << result.output;
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << result.output;
        // The files stay in the folder from case to case, so an output left by one case would also
        // raise the count for those after it.
        EXPECT_EQ (allFilesIn(), 2) << args.joinIntoString (" "); // only the input and the text file
    }
}
}
