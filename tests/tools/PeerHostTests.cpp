/*
 * Judges the tool from outside, by its exit code, its printed text and the files it leaves. Each
 * case writes its input into the test's own folder where one is needed, starts the tool through
 * peerHost() and checks the result. Successful runs are compared with the input kept in memory,
 * sample by sample; failing runs must leave the folder as it was.
 */
#include <gtest/gtest.h>

#include "support/ToolRun.h"

#include "render/AudioFileIO.h"

#include <cmath>

// Runs the built velmorant_peer_host as scripts/peer-comparison.sh does, on plug-ins of the
// swh set (scripts/deps.txt) whose output at their defaults is known in advance.
namespace
{
const juce::String swh ("http://plugin.org.uk/swh-plugins/");

using Run = ToolRun::Result;

// A tool that cannot be started comes back as exit code -1, which neither the success test nor the
// failure test accepts.
Run peerHost (const juce::StringArray& args)
{
    return ToolRun::run (VELMORANT_PEER_HOST_BINARY, args);
}

class PeerHost : public ToolRun::FolderTest
{
protected:
    // One second at 48 kHz, a different tone in each channel, below full scale.
    juce::File writeInput (int numChannels, juce::AudioBuffer<float>& written)
    {
        written.setSize (numChannels, 48000);
        // Channel 0 peaks at 0.5 and advances 0.01 rad per sample (about 76 Hz), channel 1 peaks
        // at 0.3 and advances 0.023 rad (about 176 Hz). Swapped or duplicated channels therefore
        // show up as a large error.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < written.getNumSamples(); ++i)
                written.setSample (ch, i, (0.5f - 0.2f * (float) ch) * (float) std::sin ((0.01 + 0.013 * ch) * i + ch));

        const auto file = dir.getChildFile ("in.wav");
        EXPECT_TRUE (AudioFileIO::writeWav (file, written, 48000.0).wasOk());
        return file;
    }

    int filesInFolder() const
    {
        return (int) dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size();
    }
};

TEST_F (PeerHost, RunsSystemPluginsAtTheirDefaultsOnEveryChannel)
{
    struct Case
    {
        const char* plugin;
        int channels;
        const char* block;
        float gain; // output / input at the plug-in's defaults
        const char* layout;
    };
    // The inverter negates; the hard limiter (0 dB limit, wet 1, residue 0 by default) passes
    // audio below full scale unchanged, and would be silent with its controls left at 0.
    // 48000 samples are not a whole number of either block size.
    const Case cases[] = {
        { "inv", 2, "512", -1.0f, "2 mono instance(s)" },
        { "hardLimiter", 1, "4096", 1.0f, "1 mono instance(s)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plugin);
        juce::AudioBuffer<float> input;
        const auto in = writeInput (c.channels, input);
        const auto out = dir.getChildFile ("out.wav");
        const auto result = peerHost ({ "--plugin", swh + c.plugin, in.getFullPathName(), out.getFullPathName(), "--block", c.block });
        // Stops here on failure, since the checks below need a finished output file.
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (c.layout)) << result.output;
        EXPECT_TRUE (result.output.contains ("processing CPU: ")) << result.output;
        EXPECT_TRUE (result.output.contains ("whole run CPU: ")) << result.output;

        AudioFileIO::Audio output;
        ASSERT_TRUE (AudioFileIO::readWav (out, output).wasOk());
        EXPECT_EQ (output.sampleRate, 48000.0);
        // The cases share one output path but differ in channel count, so a file left by the
        // previous case would not match.
        ASSERT_EQ (output.samples.getNumChannels(), c.channels);
        // The last block is partly filled: 384 samples at a block of 512, 2944 at 4096. Equal
        // lengths show that this rest is neither dropped nor padded out.
        ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples());

        for (int ch = 0; ch < c.channels; ++ch)
        {
            auto largestError = 0.0f;
            for (int i = 0; i < input.getNumSamples(); ++i)
                largestError = std::max (largestError, std::abs (output.samples.getSample (ch, i) - c.gain * input.getSample (ch, i)));
            EXPECT_LT (largestError, 1.0e-6f) << "channel " << ch;
            // Confirms that there is a signal at all; the bound lies below the quieter channel's
            // peak of 0.3.
            EXPECT_GT (output.samples.getMagnitude (ch, 0, output.samples.getNumSamples()), 0.25f) << "channel " << ch;
        }
    }
}

TEST_F (PeerHost, FailsWithOneLineAndNoOutputFile)
{
    struct Case
    {
        const char* name;
        juce::String plugin;
        bool inputExists;
        const char* reason;
    };
    const Case cases[] = {
        { "unknown URI", "urn:velmorant-test:no-such-plugin", true, "no LV2 plug-in has the URI urn:velmorant-test:no-such-plugin" },
        { "missing input", swh + "inv", false, "missing.wav: no such file" },
        { "one input, two outputs", swh + "split", true, "2 audio outputs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> input;
        const auto in = c.inputExists ? writeInput (2, input) : dir.getChildFile ("missing.wav");
        const auto out = dir.getChildFile ("out.wav");
        const auto result = peerHost ({ "--plugin", c.plugin, in.getFullPathName(), out.getFullPathName() });

        EXPECT_EQ (result.exitCode, 2);
        const auto message = result.output.trimEnd();
        EXPECT_TRUE (message.startsWith ("velmorant_peer_host: ")) << message;
        EXPECT_TRUE (message.contains (c.reason)) << message;
        // The line end was trimmed above, so a newline found here means a second line of output.
        EXPECT_FALSE (message.containsChar ('\n')) << message;
        EXPECT_FALSE (out.exists());
        // Counting the files also catches a partial or temporary output under another name. Only
        // the input may be there, or nothing when the case has none.
        EXPECT_EQ (filesInFolder(), c.inputExists ? 1 : 0);
        // Empties the folder so that the next count starts from zero; otherwise the input of the
        // first case would break the "missing input" case, which expects no files.
        dir.deleteRecursively();
        dir.createDirectory();
    }
}
}
