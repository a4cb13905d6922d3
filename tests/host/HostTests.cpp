/*
 * Loads the built VST3 and LV2 bundles as a host would and checks what comes through the format's
 * interface: parameters, program name, audio, state and editor. The parameterised tests run once
 * per format, each loading its own instances. For the exact comparison, a state saved by the host
 * is unpacked and given to a separate program that runs the same processor without a host, and the
 * two renders must match bit for bit. Instances are prepared before audio and released after it,
 * so that a later render starts afresh. A last test covers VST3 offline rendering and its latency.
 */
#include <gtest/gtest.h>

#include "host/HostedPlugin.h"
#include "support/HostXErrors.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using HostedPlugin::Format;

// One row per parameter, in the order in which the VST3 host lists them.
struct DefaultParam
{
    const char* name;
    const char* defaultText;
};

// Host order, names and default texts as a host shows them.
const DefaultParam expectedParams[] = {
    { "Fuzz", "30" }, { "Tone", "50" }, { "Gate", "Off" }, { "Volume", "0.0 dB" }, { "Mix", "100" }, { "Auto Gain", "On" },
    { "In Low Gain", "0.0 dB" }, { "In Low Freq", "100 Hz" }, { "In Mid Gain", "0.0 dB" }, { "In Mid Freq", "800 Hz" },
    { "In High Gain", "0.0 dB" }, { "In High Freq", "3.00 kHz" }, { "In EQ Level", "0.0 dB" },
    { "Out Low Gain", "0.0 dB" }, { "Out Low Freq", "100 Hz" }, { "Out Mid Gain", "0.0 dB" }, { "Out Mid Freq", "800 Hz" },
    { "Out High Gain", "0.0 dB" }, { "Out High Freq", "5.00 kHz" }, { "Out EQ Level", "0.0 dB" },
    { "Mode", "Germanium" }, { "Bypass", "Off" }, { "In Mid Q", "0.80" }, { "Out Mid Q", "0.80" },
    { "In EQ On", "On" }, { "Out EQ On", "On" }, { "Gate Release", "120 ms" }, { "Gate Floor", "-\xe2\x88\x9e" },
};

// Shared by the hosted renders, the WAV files and the direct renderer; the bit-exact comparison
// needs the same rate and block size on both sides.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The test parameter is the plug-in format, so a TEST_P below has to hold for both or branch on
// GetParam().
class HostedFormat : public ::testing::TestWithParam<Format>
{
protected:
    // GoogleTest's ASSERT macros work only in functions returning void, so a failed load is
    // reported here with the host's message and returned as null. Callers assert on the pointer
    // before using it.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto plugin = HostedPlugin::load (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // One full cycle of prepare, process and release. The buses are enabled first, because the
    // layout has to be settled before the plug-in is prepared.
    static void runOneBlock (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (sampleRate, blockSize);
        auto buffer = sineBlock (blockSize, 0);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        plugin.releaseResources();
    }

    // A 220 Hz sine with a peak of 0.3 on the left and 0.15 on the right. The offset is in
    // samples: passing block * 512 continues the wave across blocks without a click.
    static juce::AudioBuffer<float> sineBlock (int numSamples, int offset)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float s = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (i + offset) / sampleRate);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.5f * s);
        }
        return buffer;
    }
};

TEST_P (HostedFormat, ShowsTheParametersWithNamesAndDefaultTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Velmorant Fuzz");

    const auto& params = plugin->getParameters();

    if (GetParam() == Format::vst3)
    {
        // Fatal on failure, since the loop indexes both lists up to 28.
        ASSERT_EQ (params.size(), 28);
        for (int i = 0; i < 28; ++i)
        {
            EXPECT_EQ (params[i]->getName (100), expectedParams[i].name) << i;
            // The gate floor's text contains bytes outside ASCII, so the expected text has to be
            // read as UTF-8.
            EXPECT_EQ (params[i]->getCurrentValueAsText(), juce::String::fromUTF8 (expectedParams[i].defaultText)) << i;
        }
    }
    else
    {
        // LV2 hosts list control ports by symbol and add their own enable port; the
        // ports carry values, not the plug-in's texts, except for the choice.
        EXPECT_EQ (params.size(), 29);
        // Looked up by name instead of by index, because the extra port makes positions differ
        // from the table.
        for (const auto& expected : expectedParams)
            EXPECT_NE (HostedPlugin::findParameter (*plugin, expected.name), nullptr) << expected.name;
        EXPECT_EQ (HostedPlugin::findParameter (*plugin, "Mode")->getCurrentValueAsText(), "Germanium");
        // The plain number, where the VST3 host shows "Off" for the same setting.
        EXPECT_EQ (HostedPlugin::findParameter (*plugin, "Gate")->getCurrentValueAsText(), "-96");
    }
}

// The plug-in has one program; hosts list it under a name, never as a blank entry. JUCE's
// VST3 host shows no program list for a single program, so the list is read where VST3 hosts
// read it, from the component's unit information.
TEST_P (HostedFormat, ListsItsProgramUnderAName)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    if (GetParam() == Format::lv2)
    {
        ASSERT_EQ (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getProgramName (0), "Default");
        return;
    }

    // JUCE's host hands its VST3 client object to this visitor. The call comes back within
    // getExtensions(), so the two fields can be read straight after it.
    struct UnitInfoReader : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
            // On success queryInterface() adds a reference, which the release() below gives back.
            // On failure the visitor returns early and the fields keep their initial values, so
            // the test fails.
            if (client.getIComponentPtr()->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &unitInfo) != Steinberg::kResultOk
                || unitInfo == nullptr)
                return;

            Steinberg::Vst::ProgramListInfo list {};
            if (unitInfo->getProgramListCount() == 1 && unitInfo->getProgramListInfo (0, list) == Steinberg::kResultOk)
            {
                programCount = list.programCount;
                // A fixed array of UTF-16 units, cleared first; the cast below only bridges the
                // SDK's and JUCE's character types.
                Steinberg::Vst::String128 name {};
                if (unitInfo->getProgramName (list.id, 0, name) == Steinberg::kResultOk)
                    firstName = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
            }
            unitInfo->release();
        }

        // -1 means that no list was read, which a reported count of 0 would not.
        int programCount = -1;
        juce::String firstName;
    } reader;

    plugin->getExtensions (reader);
    EXPECT_EQ (reader.programCount, 1);
    EXPECT_EQ (reader.firstName, "Default");
}

TEST_P (HostedFormat, ProcessesABuffer)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);

    // The processing runs over 40 blocks, 20480 samples or about 0.43 s, long enough to get past
    // any start-up latency.
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = sineBlock (blockSize, block * blockSize);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = buffer.getSample (ch, i);
                // Checked before summing, as one NaN or infinity would make the total meaningless.
                ASSERT_TRUE (std::isfinite (s));
                energy += (double) s * s;
            }
    }
    // A loose floor that only rules out silence. The unprocessed input would sum to about 1152:
    // 20480 samples times 0.045 on the left and 0.01125 on the right.
    EXPECT_GT (energy, 1.0);
    plugin->releaseResources();
}

TEST_P (HostedFormat, RoundTripsItsStateThroughTheHost)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    // Values are normalised, as hosts send them. "Mode" at 1.0 is the last of its three choices,
    // "Tube".
    struct Change { const char* name; float normalised; };
    const Change changes[] = { { "Fuzz", 0.75f }, { "Mode", 1.0f }, { "Gate", 0.5f }, { "Out High Freq", 0.2f }, { "Tone", 0.1f } };
    for (const auto& c : changes)
    {
        auto* param = HostedPlugin::findParameter (*first, c.name);
        ASSERT_NE (param, nullptr) << c.name;
        // The gesture calls frame the change as a user's edit in a host would.
        param->beginChangeGesture();
        param->setValueNotifyingHost (c.normalised);
        param->endChangeGesture();
    }

    // Hosts deliver control values with the audio (LV2 does so only then).
    runOneBlock (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // The restored instance needs a block too, so that its values have been delivered before they
    // are read.
    runOneBlock (*second);

    for (auto* param : first->getParameters())
    {
        // Matched by name, so the comparison does not depend on both instances listing parameters
        // in one order.
        auto* restored = HostedPlugin::findParameter (*second, param->getName (100));
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getCurrentValueAsText(), param->getCurrentValueAsText()) << param->getName (100);
    }
    // Without this check the loop above would also pass if the changes had never arrived and both
    // instances still stood at their defaults.
    EXPECT_EQ (HostedPlugin::findParameter (*second, "Mode")->getCurrentValueAsText(), "Tube");
}

// Every parameter, through the host's parameter API, to a setting away from its default
// (auto gain and both equalisers stay on, bypass off, so that the whole chain runs).
const std::pair<const char*, float> everySetting[] = {
    { "Fuzz", 0.82f }, { "Tone", 0.35f }, { "Gate", 0.375f }, { "Volume", 0.6875f }, { "Mix", 0.85f }, { "Auto Gain", 1.0f },
    { "In Low Gain", 0.6f }, { "In Low Freq", 0.4f }, { "In Mid Gain", 0.3f }, { "In Mid Freq", 0.55f },
    { "In High Gain", 0.65f }, { "In High Freq", 0.45f }, { "In EQ Level", 0.45f },
    { "Out Low Gain", 0.35f }, { "Out Low Freq", 0.6f }, { "Out Mid Gain", 0.7f }, { "Out Mid Freq", 0.3f },
    { "Out High Gain", 0.4f }, { "Out High Freq", 0.65f }, { "Out EQ Level", 0.55f },
    { "Mode", 0.5f }, { "Bypass", 0.0f }, { "In Mid Q", 0.3f }, { "Out Mid Q", 0.7f },
    { "In EQ On", 1.0f }, { "Out EQ On", 1.0f }, { "Gate Release", 0.3f }, { "Gate Floor", 0.5f },
};

constexpr int renderBlocks = 150; // 1.6 s at 48 kHz

// A chord with a little noise, different on each channel, with a pause that lets the gate work.
juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> buffer (2, renderBlocks * blockSize);
    // The fixed seed makes the noise the same in each run and for both formats.
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / sampleRate;
            // The envelope decays from 1 and starts again every 0.8 s. It is zero between 0.8 s
            // and 1.0 s, so the second chord comes in partly decayed, at exp(-1.5 * 0.2), about
            // 0.74.
            const double envelope = (t > 0.8 && t < 1.0) ? 0.0 : std::exp (-1.5 * std::fmod (t, 0.8));
            // The channels differ in pitch (110 and 112 Hz) and in the phase of the 165 Hz tone,
            // so swapped or merged channels change the result.
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 2.0 * ch) * t)
                              + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 165.0 * t + ch);
            // The noise lies outside the envelope, so the pause holds up to 0.001 of noise instead
            // of digital silence.
            buffer.setSample (ch, i, (float) (0.3 * envelope * tone) + 0.002f * (random.nextFloat() - 0.5f));
        }
    return buffer;
}

// Control values reach an LV2 plug-in with the audio, so a block of silence delivers
// them; the instance is then released, so that the next preparation starts it afresh.
void deliverSettings (juce::AudioPluginInstance& plugin)
{
    plugin.enableAllBuses();
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    // A new AudioBuffer's samples are not initialised, so it has to be cleared to be silence.
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    plugin.releaseResources();
}

// Renders a copy and leaves the input as it was. The length must be a multiple of blockSize, as
// the loop hands over full blocks only: 76800 samples make 150 blocks of 512.
juce::AudioBuffer<float> renderHosted (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    plugin.prepareToPlay (sampleRate, blockSize);
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // This buffer refers to the output's own memory at the offset, so processing it writes the
        // result in place.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
        plugin.processBlock (block, midi);
    }
    plugin.releaseResources();
    return output;
}

// Compares bytes, not values: 0.0 and -0.0 count as different. The sizes are checked first, which
// keeps memcmp within both buffers and makes an empty result from a failed render unequal to a
// real one.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // An output stream on an existing file appends to it, so the old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. 32 bits means float samples in JUCE's WAV writer,
    // so nothing is rounded on the way to the other program. The header is complete once the
    // writer is destroyed at the end of this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// Returns an empty buffer when the file cannot be read as WAV. The reader deletes the stream it is
// given.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// The plug-in's own processor, outside any host, from the same saved block and in the same
// order of preparing and restoring as the format's wrapper.
juce::AudioBuffer<float> renderDirect (Format format, const juce::MemoryBlock& pluginState, const juce::AudioBuffer<float>& input)
{
    const auto dir = juce::File (VELMORANT_TEST_OUTPUT_DIR).getChildFile ("host");
    dir.createDirectory();
    // The format's name goes into the file names, so the two formats do not overwrite each other's
    // files.
    const juce::String tag (HostedPlugin::name (format));
    const auto inFile = dir.getChildFile (tag + "-in.wav");
    const auto outFile = dir.getChildFile (tag + "-direct.wav");
    const auto stateFile = dir.getChildFile (tag + ".state");
    writeFloatWav (inFile, input);
    stateFile.replaceWithData (pluginState.getData(), pluginState.getSize());
    // A result left from an earlier run must not be read back as this run's output if the program
    // fails.
    outFile.deleteFile();

    juce::ChildProcess process;
    // The order has to match the program's own argument list: format, state, block size, input,
    // output. It accepts only "vst3" and "lv2" in lower case, hence toLowerCase().
    const juce::StringArray command { VELMORANT_DIRECT_RENDER, tag.toLowerCase(), stateFile.getFullPathName(),
                                      juce::String (blockSize), inFile.getFullPathName(), outFile.getFullPathName() };
    // Only the error stream is captured; that is where the program explains a failure. If it does
    // not start, the empty buffer makes the caller's comparison fail.
    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return {};
    // Reads until the program closes its output, so the exit code is asked for only after the work
    // is over.
    const auto messages = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << messages;
    return readWav (outFile);
}

TEST_P (HostedFormat, EverySettingSurvivesTheHostAndRendersBitIdentically)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    for (const auto& [name, normalised] : everySetting)
    {
        auto* param = HostedPlugin::findParameter (*first, name);
        ASSERT_NE (param, nullptr) << name;
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
    }
    // Must come before the state is saved: an LV2 instance that has seen no audio would save the
    // old values.
    deliverSettings (*first);

    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (hostState.getData(), (int) hostState.getSize());
    // Gives the second instance the same history as the first, one silent block and a release, so
    // that both renders start alike.
    deliverSettings (*second);

    const auto input = testSignal();
    const auto fromFirst = renderHosted (*first, input);
    const auto fromSecond = renderHosted (*second, input);

    // The settings change the sound: not the input, not silence.
    EXPECT_FALSE (bitIdentical (fromFirst, input));
    // Guards the comparisons that follow, since silent renders would agree with each other as
    // well.
    EXPECT_GT (fromFirst.getRMSLevel (0, 0, fromFirst.getNumSamples()), 0.01f);
    EXPECT_TRUE (bitIdentical (fromFirst, fromSecond)) << "restored instance renders differently";

    // The host wraps the plug-in's data in its own format, while the direct renderer restores the
    // plug-in's block alone.
    const auto pluginState = HostedPlugin::pluginBlockInHostState (hostState);
    ASSERT_FALSE (pluginState.isEmpty()) << "no saved block of the plug-in in the host's state";
    auto saved = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    ASSERT_NE (saved, nullptr);
    auto* mode = saved->getChildByAttribute ("id", "mode");
    ASSERT_NE (mode, nullptr);
    // "Mode" was set to the normalised 0.5, the middle of three choices. The block stores the
    // plain value, index 1.
    EXPECT_EQ (mode->getDoubleAttribute ("value"), 1.0) << "the saved block does not hold the type \"Silicon\"";

    const auto direct = renderDirect (GetParam(), pluginState, input);
    EXPECT_TRUE (bitIdentical (fromFirst, direct)) << "the hosted plug-in and its own processor render differently";
}

TEST_P (HostedFormat, OpensAndClosesItsEditorRepeatedly)
{
    HostXErrors::ignoreLikeAHost();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    // Several rounds, because trouble left behind by a closed editor may show only when the next
    // one opens.
    for (int round = 0; round < 8; ++round)
    {
        // The caller owns the editor and has to delete it before the plug-in goes.
        // createEditorIfNeeded() hands back an editor that is still active, so each round must end
        // with none.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Audio and the message loop run while the editor is up (its meters follow the audio).
        for (int step = 0; step < 6; ++step)
        {
            auto buffer = sineBlock (blockSize, step * blockSize);
            plugin->processBlock (buffer, midi);
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, blockSize - 1)));
            // Gives timers and repaints 15 ms to run between blocks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
        }

        EXPECT_GT (editor->getWidth(), 200) << round;
        // The default shape is 548 by 576, a ratio of about 0.951. The ratio is compared, not the
        // size, so the window's scale does not matter.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 548.0 / 576.0, 0.03) << round;
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
    plugin->releaseResources();
}

// The VST3 host's state with the plug-in's own block inside it given the attribute
// name="value" on its root: the host keeps the component state as base64 text in
// its XML, the block somewhere inside that.
juce::MemoryBlock withRootAttribute (const juce::MemoryBlock& hostState, const char* name, const char* value)
{
    // Works from the outside in: host XML, base64 text, component state, plug-in block, plug-in
    // XML. It then packs the layers again in reverse, and gives an empty block when a layer cannot
    // be read.
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText().trim()))
        return {};

    const auto block = HostedPlugin::pluginBlockInHostState (componentState);
    const auto* data = static_cast<const char*> (componentState.getData());
    const auto* blockData = static_cast<const char*> (block.getData());
    // Finds where the block starts in the component state, so that the bytes around it can be kept
    // unchanged.
    const auto* found = std::search (data, data + componentState.getSize(), blockData, blockData + block.getSize());
    auto pluginXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    // The empty block needs its own check: searching for nothing succeeds at the first byte and
    // would look like a match.
    if (block.isEmpty() || pluginXml == nullptr || found == data + componentState.getSize())
        return {};

    const auto start = (size_t) (found - data);
    pluginXml->setAttribute (name, value);
    juce::MemoryBlock newBlock;
    juce::AudioProcessor::copyXmlToBinary (*pluginXml, newBlock);

    // Joins the bytes before the block, the new block and the bytes after the old one. The tail is
    // measured by the old block's size, as the new one is longer: with a start of 16, an old size
    // of 100 and 120 bytes in all, it is the 4 bytes from 116.
    juce::MemoryBlock spliced (data, start);
    spliced.append (newBlock.getData(), newBlock.getSize());
    spliced.append (data + start + block.getSize(), componentState.getSize() - start - block.getSize());

    // The old text has to go first, or the element would hold both base64 texts one after the
    // other.
    component->deleteAllTextElements();
    component->addTextElement (spliced.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, result);
    return result;
}

// A host that renders offline tells the VST3 plug-in so through its process mode. With
// offline renders set to Highest, that render fuzzes differently from the real-time one
// (an instance without the setting renders offline exactly as in real time), and the
// latency the host reads is the same in both: the settings', 5 samples with Highest
// offline, 4 without, read by the host as soon as a restored state changes them.
TEST (HostedVst3, OfflineRenderRunsHighestWithTheSameLatency)
{
    juce::String error;
    auto highest = HostedPlugin::load (Format::vst3, sampleRate, blockSize, error);
    auto plain = HostedPlugin::load (Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (highest, nullptr) << error;
    ASSERT_NE (plain, nullptr) << error;

    juce::MemoryBlock hostState;
    // The untouched state is kept, as it also restores the defaults at the end of the test.
    highest->getStateInformation (hostState);
    const auto withHighest = withRootAttribute (hostState, "offlineOversampling", "highest");
    ASSERT_FALSE (withHighest.isEmpty());
    highest->setStateInformation (withHighest.getData(), (int) withHighest.getSize());
    // Lets the message loop run for 50 ms, so that anything the restore leaves to the message
    // thread is done before the latency is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (highest->getLatencySamples(), 5);

    // Saved once more to see that the plug-in took the attribute over; without that, the renders
    // below would compare the same quality twice.
    juce::MemoryBlock savedAgain;
    highest->getStateInformation (savedAgain);
    const auto savedBlock = HostedPlugin::pluginBlockInHostState (savedAgain);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (savedBlock.getData(), (int) savedBlock.getSize());
    ASSERT_NE (savedXml, nullptr);
    ASSERT_EQ (savedXml->getStringAttribute ("offlineOversampling"), "highest");

    struct Render
    {
        juce::AudioBuffer<float> audio;
        int latency = 0;
    };

    // Sets the mode before preparing, so that the preparation already runs in it, and reads the
    // latency afterwards. It returns 40 blocks and releases the instance for the next call.
    const auto render = [] (juce::AudioPluginInstance& plugin, bool offline)
    {
        plugin.enableAllBuses();
        plugin.setNonRealtime (offline);
        plugin.prepareToPlay (sampleRate, blockSize);
        Render result;
        result.latency = plugin.getLatencySamples();
        result.audio.setSize (2, 40 * blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block)
        {
            // A 1.2 kHz lead note, where the oversampling's aliasing shows.
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 1237.0
                                                                       * (block * blockSize + i) / sampleRate));

            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                result.audio.copyFrom (ch, block * blockSize, buffer, ch, 0, blockSize);
        }

        plugin.releaseResources();
        return result;
    };

    const auto realTime = render (*highest, false);
    const auto offline = render (*highest, true);
    const auto plainOffline = render (*plain, true);
    const auto plainRealTime = render (*plain, false);

    // Largest absolute difference between two samples. It takes the length from the first buffer,
    // so the second must be at least as long; here both hold 20480 samples on two channels.
    const auto difference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto largest = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return largest;
    };

    EXPECT_EQ (realTime.latency, 5);
    EXPECT_EQ (offline.latency, realTime.latency);
    EXPECT_EQ (plainRealTime.latency, 4);
    EXPECT_EQ (plainOffline.latency, plainRealTime.latency);
    // Exactly zero, which also shows that a second render by the same instance keeps nothing from
    // the first. Otherwise the difference in the next check could come from leftover state.
    EXPECT_EQ (difference (plainOffline.audio, plainRealTime.audio), 0.0f);
    // 1.0e-4 is -80 dB against full scale, well above float rounding, so a pass means that another
    // quality was at work.
    EXPECT_GT (difference (offline.audio, realTime.audio), 1.0e-4f);

    // Back to the defaults through the state: the host reads 4 again.
    highest->setStateInformation (hostState.getData(), (int) hostState.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (highest->getLatencySamples(), 4);
}

// The generator puts the format's name into the test names in place of an index. GoogleTest
// requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Bundles, HostedFormat, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return std::string (HostedPlugin::name (testInfo.param)); });
}
