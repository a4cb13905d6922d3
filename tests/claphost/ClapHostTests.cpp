/*
 * Tests a built CLAP binary from the outside through ClapHost, without linking its code. The first
 * tests compare what the plug-in announces, namely descriptor, ports and parameters, with fixed
 * tables. The rendering tests feed a repeatable signal through the plug-in in uneven blocks and
 * compare the result bit by bit with the output of the command-line render tool or of another
 * instance. The last ones cover latency changes, the editor under running audio and an external
 * scanner. Settings are flushed or loaded before activation wherever a render has to match
 * exactly.
 */
#include <gtest/gtest.h>

#include "claphost/ClapHost.h"
#include "claphost/ClapParameterIds.h"
#include "claphost/WavFile.h"
#include "support/HostXErrors.h"

#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

// The child started by runTool inherits this environment.
extern char** environ;

// The built .clap in a CLAP host of our own (tests/claphost/ClapHost): what it shows the host,
// and that it sounds, sample for sample, as the render tool does with the same settings.
namespace
{
// The path comes from the build as a macro.
const std::string clapFile = VELMORANT_CLAP_FILE;

// One row of the table that the parameter test walks in step with the plug-in's own list, so the
// order of the rows matters.
struct Expected
{
    const char* id;
    const char* name;
    const char* defaultText;
    int lastStep; // 0: continuous in [0, 1]; otherwise discrete in [0, lastStep]
};

// The 28 parameters in host order with the texts of their defaults, as the other formats show them.
const Expected parameters[] = {
    { "fuzz", "Fuzz", "30", 0 }, { "tone", "Tone", "50", 0 }, { "gate", "Gate", "Off", 0 },
    { "volume", "Volume", "0.0 dB", 0 }, { "mix", "Mix", "100", 0 }, { "autogain", "Auto Gain", "On", 1 },
    { "inLowGain", "In Low Gain", "0.0 dB", 0 }, { "inLowFreq", "In Low Freq", "100 Hz", 0 },
    { "inMidGain", "In Mid Gain", "0.0 dB", 0 }, { "inMidFreq", "In Mid Freq", "800 Hz", 0 },
    { "inHighGain", "In High Gain", "0.0 dB", 0 }, { "inHighFreq", "In High Freq", "3.00 kHz", 0 },
    { "inLevel", "In EQ Level", "0.0 dB", 0 },
    { "outLowGain", "Out Low Gain", "0.0 dB", 0 }, { "outLowFreq", "Out Low Freq", "100 Hz", 0 },
    { "outMidGain", "Out Mid Gain", "0.0 dB", 0 }, { "outMidFreq", "Out Mid Freq", "800 Hz", 0 },
    { "outHighGain", "Out High Gain", "0.0 dB", 0 }, { "outHighFreq", "Out High Freq", "5.00 kHz", 0 },
    { "outLevel", "Out EQ Level", "0.0 dB", 0 },
    { "mode", "Mode", "Germanium", 2 }, { "bypass", "Bypass", "Off", 1 },
    { "inMidQ", "In Mid Q", "0.80", 0 }, { "outMidQ", "Out Mid Q", "0.80", 0 },
    { "inEqOn", "In EQ On", "On", 1 }, { "outEqOn", "Out EQ On", "On", 1 },
    { "gateRelease", "Gate Release", "120 ms", 0 }, { "gateFloor", "Gate Floor", "-\u221e", 0 },
};

// Turns a string identifier into the numeric id that CLAP calls and events take.
clap_id idOf (const char* stringId) { return hashOfStringId (stringId); }

// A plucked two-note chord with a little noise: every channel different, 0.6 s long.
WavFile::Channels guitarLike (double sampleRate, size_t numChannels)
{
    const auto frames = (size_t) (0.6 * sampleRate);
    WavFile::Channels channels (numChannels, std::vector<float> (frames));
    uint32_t noise = 12345;
    for (size_t ch = 0; ch < numChannels; ++ch)
        for (size_t i = 0; i < frames; ++i)
        {
            // The generator runs on from one channel into the next, so their noise differs too.
            // Its upper 24 bits, divided by 2^24 and centred, give noise of at most 0.001 either
            // way.
            noise = noise * 1664525u + 1013904223u;
            const double t = (double) i / sampleRate;
            // The first channel's lower note is 110 Hz and the second's 112 Hz. The decay brings
            // the level to about 9 percent at 0.6 s, so both loud and quiet passages are covered.
            const double pluck = std::exp (-4.0 * t) * (0.4 * std::sin (2 * M_PI * (110.0 + 2.0 * (double) ch) * t)
                                                        + 0.2 * std::sin (2 * M_PI * 164.8 * t));
            channels[ch][i] = (float) (pluck + 0.002 * ((double) (noise >> 8) / 16777216.0 - 0.5));
        }
    return channels;
}

// Runs a program and waits for it. The first argument must be a path, because posix_spawn does not
// search PATH. Gives the exit code, or -1 when the program can't be started or is ended by a
// signal.
int runTool (const std::vector<std::string>& args)
{
    // These pointers lead into the strings of args, which stay alive until the child has been
    // waited for. The list must end in a null pointer.
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));
    argv.push_back (nullptr);
    pid_t pid;
    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string, not an error.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// Renders through the plug-in in blocks of the given lengths in turn; `eventsFor` gives each
// block's parameter events.
using EventSource = std::function<void (ClapHost::Events&, size_t block, uint32_t frames)>;

// The host must be active with a maximum block size no smaller than the longest length given. An
// empty event source renders without events.
WavFile::Channels renderThroughClap (ClapHost& host, const WavFile::Channels& input, const std::vector<uint32_t>& blockLengths,
                                     const EventSource& eventsFor)
{
    // Covers the whole render, including the stop at its end, so that the plug-in's thread checks
    // see an audio thread throughout.
    ClapHost::AudioThreadScope audioThread;
    const auto frames = input[0].size();
    WavFile::Channels output (input.size(), std::vector<float> (frames));
    size_t block = 0;
    for (size_t start = 0; start < frames; ++block)
    {
        // The lengths repeat in turn and the last block is cut to fit. With 28800 frames and
        // lengths of 256, 1000 and 3, 22 rounds cover 27698 frames; then come 256 and a shortened
        // 846.
        const auto length = (uint32_t) std::min<size_t> (blockLengths[block % blockLengths.size()], frames - start);
        std::vector<const float*> ins;
        std::vector<float*> outs;
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            ins.push_back (input[ch].data() + start);
            outs.push_back (output[ch].data() + start);
        }
        ClapHost::Events events;
        if (eventsFor)
            eventsFor (events, block, length);
        // Reports a wrong status but carries on, so the comparison afterwards still has a
        // full-length output.
        EXPECT_EQ (host.process (ins, outs, length, events), CLAP_PROCESS_CONTINUE);
        start += length;
    }
    // Leaves the host active but not processing, ready to be deactivated or to render again.
    host.stopProcessing();
    return output;
}

// How many samples differ at all; and the first that does.
std::string compareExactly (const WavFile::Channels& a, const WavFile::Channels& b)
{
    if (a.size() != b.size() || a.empty() || a[0].size() != b[0].size())
        return "different shapes";
    size_t differing = 0;
    std::string first;
    // Compares the bytes and not the values, so 0.0 and -0.0 count as different while two NaNs
    // with the same bits count as equal. The counter's old value picks out the first difference
    // for the message.
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            if (std::memcmp (&a[ch][i], &b[ch][i], sizeof (float)) != 0 && differing++ == 0)
                first = "channel " + std::to_string (ch) + " sample " + std::to_string (i) + ": " + std::to_string (a[ch][i])
                        + " vs " + std::to_string (b[ch][i]);
    return differing == 0 ? "" : std::to_string (differing) + " samples differ, first at " + first;
}

// The channel count doubles as the configuration id, 1 for mono and 2 for stereo. Call it before
// activating, as CLAP allows a change of ports on a deactivated plug-in alone.
bool selectPorts (ClapHost& host, size_t numChannels)
{
    const auto* config = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    return config != nullptr && config->select (host.instance(), (clap_id) numChannels);
}

// The render extension is optional in CLAP; a plug-in without it is left as it is.
void renderOffline (ClapHost& host)
{
    if (const auto* render = host.extension<clap_plugin_render_t> (CLAP_EXT_RENDER); render != nullptr)
        render->set (host.instance(), CLAP_RENDER_OFFLINE);
}

// Gives each test a temporary directory of its own, so files of the same name from different tests
// can't mix.
class ClapHosted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // has made.
        char pattern[] = "/tmp/velmorant-clap-XXXXXX";
        ASSERT_NE (mkdtemp (pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override { std::system (("rm -rf '" + dir + "'").c_str()); }

    std::string file (const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};
}

TEST_F (ClapHosted, DescriptorAndPortsAreThoseOfTheOtherFormats)
{
    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    const auto* desc = host.descriptor();
    EXPECT_STREQ (desc->id, VELMORANT_CLAP_ID);
    EXPECT_STREQ (desc->name, "Velmorant Fuzz");
    EXPECT_STREQ (desc->vendor, "Velmorant");
    EXPECT_STREQ (desc->version, VELMORANT_VERSION);

    std::set<std::string> features;
    // The feature list ends in a null pointer. Collected in a set, its order is free, but a
    // missing or an additional feature fails.
    for (auto* f = desc->features; *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                                  CLAP_PLUGIN_FEATURE_MONO, CLAP_PLUGIN_FEATURE_STEREO }));

    const auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (host.instance()), 2u);

    // Each configuration as it announces itself, then the ports once it is selected; stereo
    // is where a new instance starts.
    struct Case
    {
        uint32_t channels;
        const char* name;
        const char* portType;
    };
    // Each round checks the ports as they stand and selects the layout of the next: the new
    // instance's stereo, then mono, then stereo again. The third round shows that the way back
    // works as well.
    for (const auto& c : { Case { 2, "Stereo", CLAP_PORT_STEREO }, Case { 1, "Mono", CLAP_PORT_MONO }, Case { 2, "Stereo", CLAP_PORT_STEREO } })
    {
        SCOPED_TRACE (c.name);
        clap_audio_ports_config_t config {};
        // Index and id differ here: mono is at index 0 with id 1, stereo at index 1 with id 2.
        ASSERT_TRUE (configs->get (host.instance(), c.channels - 1, &config));
        EXPECT_STREQ (config.name, c.name);
        EXPECT_EQ (config.id, c.channels);
        EXPECT_EQ (config.main_input_channel_count, c.channels);
        EXPECT_EQ (config.main_output_channel_count, c.channels);

        for (const bool isInput : { true, false })
        {
            ASSERT_EQ (ports->count (host.instance(), isInput), 1u);
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (host.instance(), 0, isInput, &info));
            EXPECT_EQ (info.channel_count, c.channels);
            EXPECT_STREQ (info.port_type, c.portType);
            EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        }
        EXPECT_TRUE (selectPorts (host, c.channels == 2 ? 1 : 2));
    }
    EXPECT_FALSE (configs->select (host.instance(), 6)) << "no 5.1 configuration is offered";
}

TEST_F (ClapHosted, ParameterTableWithIdsFromTheStringIdentifiers)
{
    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    const auto infos = host.parameters();
    // An assertion rather than an expectation, because the loop below indexes the table with the
    // plug-in's count.
    ASSERT_EQ (infos.size(), std::size (parameters));
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    std::set<clap_id> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto& expected = parameters[i];
        SCOPED_TRACE (expected.id);

        // The id is the string id's hash wherever the parameter stands in the list.
        EXPECT_EQ (info.id, hashOfStringId (expected.id));
        // An id equal to the position would change whenever a parameter is inserted, and
        // automation saved by a host would then point to a different one.
        EXPECT_NE (info.id, (clap_id) i);
        // The set shows after the loop that no two string ids hash to the same number.
        ids.insert (info.id);

        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (host.valueText (info.id, info.default_value), expected.defaultText);
        double value = -1.0;
        EXPECT_TRUE (params->get_value (host.instance(), info.id, &value));
        // A new instance must hold its defaults before anything has been set.
        EXPECT_EQ (value, info.default_value);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);

        EXPECT_EQ (info.min_value, 0.0);
        // Continuous parameters are offered normalised from 0 to 1, whatever unit their text
        // shows. Stepped ones run over their step numbers: "mode" from 0 to 2, the switches from 0
        // to 1.
        EXPECT_EQ (info.max_value, expected.lastStep == 0 ? 1.0 : (double) expected.lastStep);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.lastStep != 0);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, std::string (expected.id) == "bypass");
    }
    EXPECT_EQ (ids.size(), infos.size());

    // "Mode" takes its three values and texts both ways.
    const auto mode = idOf ("mode");
    const char* modes[] { "Germanium", "Silicon", "Tube" };
    // The step number gives the text and the text gives the number back, so 1 becomes "Silicon"
    // and "Silicon" becomes 1.
    for (int m = 0; m < 3; ++m)
    {
        EXPECT_EQ (host.valueText (mode, m), modes[m]);
        double value = -1.0;
        EXPECT_TRUE (params->text_to_value (host.instance(), mode, modes[m], &value));
        EXPECT_EQ (value, m);
    }
    // The top end of two ranges: the text carries a plus sign for a boost, and the gate has a
    // wording of its own there.
    EXPECT_EQ (host.valueText (idOf ("volume"), 1.0), "+12.0 dB");
    EXPECT_EQ (host.valueText (idOf ("gate"), 1.0), "0 dB (closed)");
}

// How the settings reach the plug-in before it is activated, as the tool sets them before it
// prepares: flushed as parameter events, or in a state the render tool saved. (Values that
// change while the plug-in runs are smoothed, in every format.)
enum class Delivery { flushedBeforeActivation, stateFromTool };

// One combination of rate, layout and delivery for the comparison with the render tool.
struct RenderCase
{
    double sampleRate;
    size_t channels;
    Delivery delivery;
};

// GoogleTest finds this by its name in the type's namespace and uses it in failure messages;
// without it the case would be shown as raw bytes.
static void PrintTo (const RenderCase& c, std::ostream* out)
{
    *out << c.sampleRate << " Hz, " << c.channels << (c.delivery == Delivery::stateFromTool ? " channel(s), tool's state" : " channel(s), flushed");
}

class ClapRenders : public ClapHosted, public ::testing::WithParamInterface<RenderCase> {};

TEST_P (ClapRenders, BitIdenticalToTheRenderToolWithTheSameSettings)
{
#ifndef VELMORANT_RENDER_TOOL
    GTEST_SKIP() << "the render tool is not built in this tree";
#else
    const auto& c = GetParam();
    const auto input = guitarLike (c.sampleRate, c.channels);
    ASSERT_TRUE (WavFile::write (file ("in.wav"), input, (uint32_t) c.sampleRate));
    // The tool renders the reference and saves its state in the same run. The state file serves
    // twice: as the delivery in some cases and as the expected bytes at the end of each.
    ASSERT_EQ (runTool ({ VELMORANT_RENDER_TOOL, "--set", "fuzz=0.7", "--set", "tone=0.6", "--set", "mode=Silicon", "--set", "mix=0.8",
                          "--save-state", file ("tool.state"), file ("in.wav"), file ("tool.wav") }),
               0);
    const auto expected = WavFile::read (file ("tool.wav"));
    ASSERT_EQ (expected.size(), c.channels);

    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    // Layout and render mode are set first, while the plug-in is still inactive.
    ASSERT_TRUE (selectPorts (host, c.channels));
    renderOffline (host);

    // The same settings as on the tool's command line, and they must be kept the same. "mode" is
    // 1.0 because Silicon is the second of the steps counted from 0.
    const std::pair<clap_id, double> settings[] { { idOf ("fuzz"), 0.7 }, { idOf ("tone"), 0.6 }, { idOf ("mode"), 1.0 }, { idOf ("mix"), 0.8 } };
    if (c.delivery == Delivery::flushedBeforeActivation)
    {
        ClapHost::Events events;
        for (const auto& [id, value] : settings)
            events.setValue (0, id, value);
        // The plug-in is not active yet, so the values are in place before the first sample and no
        // smoothing from the defaults can enter the output.
        host.flush (events);
        const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        double mode = 0;
        // Read back at once: a lost flush fails here with a clear message instead of as a long
        // list of differing samples.
        ASSERT_TRUE (params->get_value (host.instance(), idOf ("mode"), &mode));
        EXPECT_EQ (mode, 1.0) << "the flushed value is not seen";
    }
    if (c.delivery == Delivery::stateFromTool)
    {
        const auto state = readFile (file ("tool.state"));
        ASSERT_TRUE (host.loadState (std::vector<uint8_t> (state.begin(), state.end())));
    }

    // 4096 is also the longest block in the list below.
    ASSERT_TRUE (host.activate (c.sampleRate, 4096));
    // Block lengths from 1 to 4096; blocks repeat the settings inside them at odd places (the
    // last sample too), as a host replaying automation does.
    const std::vector<uint32_t> lengths { 512, 1, 4096, 17, 3000, 64, 1023, 2, 700 };
    const auto output = renderThroughClap (host, input, lengths, [&] (ClapHost::Events& events, size_t block, uint32_t frames) {
        // Repeats a value that is already set, at the block's last sample: block 0 with 512 frames
        // sends "fuzz" at 511, block 3 with 17 frames sends "mix" at 16. As nothing changes, the
        // output must not change either.
        if (block % 3 == 0)
            events.setValue (frames - 1, settings[block % 4].first, settings[block % 4].second);
        // The remainder keeps the time inside the block: block 1 with its single frame sends at 0,
        // block 4 with 3000 frames at 28. The blocks in between, 2, 5 and so on, carry no events.
        if (block % 3 == 1)
            events.setValue ((uint32_t) (block * 7) % frames, settings[block % 4].first, settings[block % 4].second);
    });
    EXPECT_EQ (compareExactly (output, expected), "");

    // The state a host saves is the plug-in's own block, the one the tool writes.
    const auto saved = host.saveState();
    // Saved after the render, so it also shows that the repeated events have left the stored
    // settings as they were.
    EXPECT_EQ (std::string (saved.begin(), saved.end()), readFile (file ("tool.state")));
#endif
}

// Gives names such as 44100StereoFlushed and 96000MonoToolState. They must be unique and made of
// letters and digits. The delivery texts are picked by the enumerator's number, so their order
// follows the enum.
static std::string renderCaseName (const ::testing::TestParamInfo<RenderCase>& testInfo)
{
    const char* deliveries[] { "Flushed", "ToolState" };
    return std::to_string ((int) testInfo.param.sampleRate) + (testInfo.param.channels == 1 ? "Mono" : "Stereo")
           + deliveries[(int) testInfo.param.delivery];
}

// A selection, not the full product: each layout is run with both deliveries, and 44.1 kHz appears
// once.
INSTANTIATE_TEST_SUITE_P (RatesLayoutsAndDeliveries, ClapRenders,
                          ::testing::Values (RenderCase { 44100.0, 2, Delivery::flushedBeforeActivation },
                                             RenderCase { 48000.0, 2, Delivery::stateFromTool },
                                             RenderCase { 96000.0, 2, Delivery::flushedBeforeActivation },
                                             RenderCase { 48000.0, 1, Delivery::flushedBeforeActivation },
                                             RenderCase { 96000.0, 1, Delivery::stateFromTool }),
                          renderCaseName);

TEST_F (ClapHosted, StateFromOneInstanceSoundsTheSameInAnother)
{
    const auto input = guitarLike (48000.0, 2);
    const std::vector<uint32_t> lengths { 256, 1000, 3 };
    std::vector<uint8_t> state;
    // State and output are kept outside the block, so the first instance is destroyed before the
    // second one is created.
    WavFile::Channels first;
    {
        ClapHost host (clapFile);
        ASSERT_TRUE (host.isValid()) << host.error();
        ClapHost::Events events;
        events.setValue (0, idOf ("mode"), 2.0);
        events.setValue (0, idOf ("fuzz"), 0.9);
        events.setValue (0, idOf ("inLowFreq"), 0.25);
        events.setValue (0, idOf ("autogain"), 0.0);
        events.setValue (0, idOf ("gateFloor"), 0.5);
        host.flush (events);
        // Taken before activation and rendering, so it holds the flushed settings and nothing that
        // playing might add.
        state = host.saveState();
        ASSERT_FALSE (state.empty());
        ASSERT_TRUE (host.activate (48000.0, 1024));
        // Uses the same input, block lengths and maximum block size as the second render;
        // otherwise a difference could come from something other than the state.
        first = renderThroughClap (host, input, lengths, {});
    }

    ClapHost second (clapFile);
    ASSERT_TRUE (second.isValid()) << second.error();
    ASSERT_TRUE (second.loadState (state));
    const auto* params = second.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // Three of the five changed settings are read back as values. The low frequency and the gate
    // floor are left to the comparison of the sound below.
    for (const auto& [id, value] : { std::pair { "mode", 2.0 }, { "fuzz", 0.9 }, { "autogain", 0.0 } })
    {
        double restored = -1;
        EXPECT_TRUE (params->get_value (second.instance(), idOf (id), &restored));
        EXPECT_NEAR (restored, value, 1e-6) << id;
    }
    ASSERT_TRUE (second.activate (48000.0, 1024));
    EXPECT_EQ (compareExactly (renderThroughClap (second, input, lengths, {}), first), "");

    // A state that is not one leaves the instance as it was.
    const std::vector<uint8_t> garbage { 'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e' };
    // The render has already stopped processing, so the instance can be deactivated before the
    // bytes are loaded.
    second.deactivate();
    // What load returns is not examined; the test asks that the mode set earlier is still there.
    second.loadState (garbage);
    double mode = -1;
    EXPECT_TRUE (params->get_value (second.instance(), idOf ("mode"), &mode));
    EXPECT_EQ (mode, 2.0);
}

TEST_F (ClapHosted, BypassEventInsideABlockGivesTheDelayedInput)
{
    const double rate = 44100.0;
    const auto input = guitarLike (rate, 2);
    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    ASSERT_TRUE (host.activate (rate, 512));
    // Read after activation, when the sample rate is known to the plug-in. It gives the shift
    // between input and output in the comparisons below.
    const auto latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (host.instance());

    ClapHost::Events fuzz;
    // Full fuzz from the first sample, then bypass in block 20, which starts at sample 10240.
    const auto output = renderThroughClap (host, input, { 512 }, [] (ClapHost::Events& events, size_t block, uint32_t) {
        if (block == 0)
            events.setValue (0, idOf ("fuzz"), 1.0);
        if (block == 20)
            events.setValue (300, idOf ("bypass"), 1.0);
    });

    // Fuzzed before; after the bypass ramp, the input delayed by the latency.
    double before = 0.0, after = 0.0;
    // This range ends before the bypass block begins. A clear difference from the delayed input
    // shows that the effect was audible, without which the second check would prove little.
    for (size_t i = 5000; i < 10000; ++i)
        before = std::max (before, (double) std::abs (output[0][i] - input[0][i - latency]));
    // Starts 2000 samples after the start of the bypass block, about 45 ms at this rate, to leave
    // the ramp out. Both channels are checked up to the end.
    for (size_t i = 20 * 512 + 2000; i < input[0].size(); ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            after = std::max (after, (double) std::abs (output[ch][i] - input[ch][i - latency]));
    EXPECT_GT (before, 0.05);
    EXPECT_LT (after, 1e-6);
}

// A value inside a block acts from the block's start, wherever in it it stands, as JUCE's VST3
// wrapper applies a block's changes: the same sound for an event at the first or a later sample.
TEST_F (ClapHosted, EventInsideABlockActsFromTheBlocksStart)
{
    const auto input = guitarLike (48000.0, 2);
    // Renders with a fresh host each time, so nothing carries over. A negative time sends no
    // event. Expectations are used inside because GoogleTest's assertions can't stand in a
    // function that returns a value.
    auto renderWithMixAt = [&] (int time) {
        ClapHost host (clapFile);
        EXPECT_TRUE (host.isValid()) << host.error();
        EXPECT_TRUE (host.activate (48000.0, 512));
        return renderThroughClap (host, input, { 512 }, [time] (ClapHost::Events& events, size_t block, uint32_t) {
            // Block 6 covers samples 3072 to 3583, so the change comes while audio is already
            // running.
            if (block == 6 && time >= 0)
                events.setValue ((uint32_t) time, idOf ("mix"), 0.3);
        });
    };
    const auto atStart = renderWithMixAt (0);
    EXPECT_EQ (compareExactly (renderWithMixAt (300), atStart), "");
    EXPECT_EQ (compareExactly (renderWithMixAt (511), atStart), "");
    // The control: without the event the output must differ. Otherwise the two equalities above
    // would also hold for a plug-in that ignores the event.
    EXPECT_NE (compareExactly (renderWithMixAt (-1), atStart), "") << "the change is not heard";
}

// The latency the host reads is the processor's, and a change is announced: the plug-in asks
// for a restart and reports the change when activated again. The tool shows the processor's
// latency as the shift between its compensated and plain renders.
TEST_F (ClapHosted, LatencyIsTheProcessorsAndItsChangeIsAnnounced)
{
#ifndef VELMORANT_RENDER_TOOL
    GTEST_SKIP() << "the render tool is not built in this tree";
#else
    const double rate = 48000.0;
    // An impulse: the compensated render's peak comes `latency` samples before the plain one's.
    WavFile::Channels impulse (1, std::vector<float> (4000, 0.0f));
    // Placed well inside the file, so there is room for the peak to move either way.
    impulse[0][1000] = 0.5f;
    ASSERT_TRUE (WavFile::write (file ("impulse.wav"), impulse, (uint32_t) rate));

    // Renders the impulse bypassed, once plain and once compensated, and returns how far the peaks
    // lie apart: 1004 against 1000 would give 4. Both runs write the state file of that quality,
    // which the test loads further down.
    auto toolLatency = [&] (const char* quality) {
        for (const bool compensate : { false, true })
        {
            std::vector<std::string> args { VELMORANT_RENDER_TOOL, "--quality", quality, "--set", "bypass=1" };
            if (compensate)
                args.push_back ("--compensate");
            args.insert (args.end(), { "--save-state", file (std::string (quality) + ".state"), file ("impulse.wav"),
                                       file (compensate ? "compensated.wav" : "plain.wav") });
            EXPECT_EQ (runTool (args), 0);
        }
        // Takes the sample of greatest magnitude, whatever its sign; among equals the first one
        // counts.
        auto peak = [] (const WavFile::Channels& c) {
            return (int) (std::max_element (c[0].begin(), c[0].end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - c[0].begin());
        };
        return peak (WavFile::read (file ("plain.wav"))) - peak (WavFile::read (file ("compensated.wav")));
    };
    const auto standard = toolLatency ("standard");
    const auto high = toolLatency ("high");
    // The two qualities must differ in latency, or the change made later would have nothing to
    // announce.
    EXPECT_EQ (standard, 4) << "the standard quality's latency at 48 kHz";
    EXPECT_EQ (high, 5) << "the high quality's latency at 48 kHz";

    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    const auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    ASSERT_TRUE (host.activate (rate, 512));
    EXPECT_EQ ((int) latency->get (host.instance()), standard);

    // The high quality arrives in a state, while the plug-in is active.
    const auto highState = readFile (file ("high.state"));
    ASSERT_TRUE (host.loadState (std::vector<uint8_t> (highState.begin(), highState.end())));
    // Gives the plug-in's message loop time to run before the request for a restart is looked for.
    host.runMainLoop (200);
    ASSERT_GE (host.restartRequests.load(), 1) << "a latency change must ask the host to restart the plug-in";
    // The restart the plug-in has asked for. The host merely counts such requests, so the test
    // carries it out, and the new latency is read after it.
    host.deactivate();
    ASSERT_TRUE (host.activate (rate, 512));
    EXPECT_EQ ((int) latency->get (host.instance()), high);
    EXPECT_GT (host.latencyChanges.load(), 0) << "the new latency must be announced";
    // This would also count a latency change reported while the host was still active.
    EXPECT_EQ (host.threadViolations.load(), 0);
    std::cout << "latency at 48 kHz: standard " << standard << ", high " << high << " samples\n";
#endif
}

// The editor in an X11 window of the host's, created, shown and destroyed eight times while
// the audio thread processes; the plug-in's message loop runs from the host's timer and file
// descriptor support. The first showing is saved as a PNG for review.
TEST_F (ClapHosted, EditorComesAndGoesEightTimesWhileAudioRuns)
{
    // Without a display the test is skipped, so the suite can run on a machine that has no screen.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    // Xlib's default handler ends the process on a protocol error, which would take the whole test
    // run with it.
    HostXErrors::ignoreLikeAHost();

    ClapHost host (clapFile);
    ASSERT_TRUE (host.isValid()) << host.error();
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    // The last argument asks for an embedded window, not a floating one.
    ASSERT_TRUE (gui->is_api_supported (host.instance(), CLAP_WINDOW_API_X11, false));
    // The timer is there before an editor has been created, so the message loop doesn't depend on
    // one being open.
    EXPECT_GE (host.registeredTimers(), 1u) << "the plug-in's message loop needs a timer";
    ASSERT_TRUE (host.activate (48000.0, 256));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Stands in for the host's audio thread until the flag is cleared. It alone calls process,
    // while the main thread works on the editor.
    std::thread audio ([&] {
        const auto input = guitarLike (48000.0, 2);
        std::vector<float> left (256), right (256);
        ClapHost::AudioThreadScope audioThread;
        // Wraps so that a block of 256 stays inside the input: with 28800 frames the start remains
        // below 28544.
        for (size_t start = 0; running; start = (start + 256) % (input[0].size() - 256))
        {
            ClapHost::Events events;
            // A new value in each block, for example 0.256 at start 256, so parameter changes
            // reach the editor and the audio at the same time.
            events.setValue (10, idOf ("fuzz"), (double) (start % 1000) / 1000.0);
            host.process ({ input[0].data() + start, input[1].data() + start }, { left.data(), right.data() }, 256, events);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        // Stopped here, on the thread that processed. The host's destructor then finds nothing
        // left to stop from the main thread.
        host.stopProcessing();
    });

    const auto root = DefaultRootWindow (display);
    const Window window = XCreateSimpleWindow (display, root, 0, 0, 900, 600, 0, 0, 0);
    XMapWindow (display, window);
    // Sends the requests to the server now, as Xlib would otherwise hold them in its buffer.
    XFlush (display);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        // The order within a round is create, ask for the size, set the parent, show, run the loop
        // and destroy. The host's window is kept over the rounds, so each new editor has to find
        // it empty.
        ASSERT_TRUE (gui->create (host.instance(), CLAP_WINDOW_API_X11, false));
        uint32_t width = 0, height = 0;
        EXPECT_TRUE (gui->get_size (host.instance(), &width, &height));
        EXPECT_GT (width, 300u);
        EXPECT_GT (height, 200u);
        XResizeWindow (display, window, width, height);

        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;
        ASSERT_TRUE (gui->set_parent (host.instance(), &parent));
        ASSERT_TRUE (gui->show (host.instance()));
        const auto timerCallsBefore = host.timerCalls.load();
        // The first showing gets longer, because the picture is taken from it.
        host.runMainLoop (round == 0 ? 1500 : 300);
        EXPECT_GT (host.timerCalls.load(), timerCallsBefore);

        Window rootReturn, parentReturn, *children = nullptr;
        unsigned int numChildren = 0;
        // Exactly one child is expected: none would mean that the editor opened elsewhere, and two
        // that an earlier one was left behind.
        XQueryTree (display, window, &rootReturn, &parentReturn, &children, &numChildren);
        EXPECT_EQ (numChildren, 1u) << "the editor's window is not in the host's";
        if (children != nullptr)
            XFree (children);

        if (round == 0)
        {
            // Waits until the server has handled this connection's requests before a separate
            // program captures the window. The program's result is ignored, so a missing import
            // command doesn't fail the test.
            XSync (display, False);
            const auto png = std::string (VELMORANT_TEST_OUTPUT_DIR) + "/clap-editor.png";
            std::system (("mkdir -p '" VELMORANT_TEST_OUTPUT_DIR "' && import -window " + std::to_string (window) + " '" + png + "'").c_str());
        }

        gui->destroy (host.instance());
        // Lets the message loop run between two editors, so that work left over from the
        // destruction is done before the next one is created.
        host.runMainLoop (50);
    }

    // The audio thread uses the host and the flags on this stack frame, so it is joined before
    // they are read for the last time and go away.
    running = false;
    audio.join();
    // The loops above take about 4 seconds and the audio thread pauses 2 ms per block, so 100
    // blocks is a low bar that a slow machine can meet too.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (host.threadViolations.load(), 0);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

// Debian's Qtractor scans CLAP files with a helper of its own, one path on its standard input.
TEST_F (ClapHosted, QtractorsScannerListsThePlugin)
{
#ifndef VELMORANT_QTRACTOR_SCAN
    GTEST_SKIP() << "Qtractor is not installed";
#else
    {
        std::ofstream request (file ("request"));
        // A single request line: the format's name, a colon and the path.
        request << "CLAP:" << clapFile << "\n";
    }
    // The path of the scanner and the files are quoted for the shell. Its error output is dropped,
    // so only the listing is examined.
    const auto command = std::string ("'" VELMORANT_QTRACTOR_SCAN "' < '") + file ("request") + "' > '" + file ("listing") + "' 2>/dev/null";
    ASSERT_EQ (std::system (command.c_str()), 0);
    const auto listing = readFile (file ("listing"));

    // type|name|audio ins:outs|MIDI ins:outs|parameters in:out|flags|file|index|unique id
    std::vector<std::string> fields;
    std::string field;
    // Splits the first line of the listing. Without a line break the whole text is taken, as find
    // then returns npos and substr runs to the end.
    for (const char c : listing.substr (0, listing.find ('\n')))
        if (c == '|')
            fields.push_back (std::exchange (field, {}));
        else
            field += c;
    // The last field has no separator after it, so it is added after the loop.
    fields.push_back (field);
    // The checks below go up to index 6, so seven fields are enough; the listing is printed if
    // there are fewer.
    ASSERT_GE (fields.size(), 7u) << listing;
    EXPECT_EQ (fields[0], "CLAP");
    EXPECT_EQ (fields[1], "Velmorant Fuzz");
    EXPECT_EQ (fields[2], "2:2");
    EXPECT_EQ (fields[3], "0:0");
    // The same count as in the parameter table above, which has to change along with it.
    EXPECT_EQ (fields[4], "28:0");
    EXPECT_NE (fields[5].find ("GUI"), std::string::npos);
    EXPECT_EQ (fields[6], clapFile);
#endif
}
