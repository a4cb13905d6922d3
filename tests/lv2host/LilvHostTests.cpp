#include <gtest/gtest.h>

#include "lv2host/LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <set>

// The built LV2 bundle in a host that is not JUCE: what the Turtle promises, what the plug-in
// reports to the host, and that the reports and the sound follow the host's messages.
namespace
{
const std::string pluginUri = VELMORANT_LV2_URI;
const std::string bundle = VELMORANT_LV2_BUNDLE;

std::string property (const std::string& id) { return pluginUri + ":" + id; }

struct Expected
{
    const char* id;
    const char* label;
    double minimum, maximum, defaultValue;
    const char* type;
    const char* unit; // nullptr: none
    bool logarithmic;
};

const char* const db = LV2_UNITS__db;
const char* const hz = LV2_UNITS__hz;
const char* const ms = LV2_UNITS__ms;
const char* const Float = LV2_ATOM__Float;

// The 28 parameters with their names, physical ranges and defaults, value types, units, and
// whether their knobs (and so a host's sliders) are logarithmic.
const Expected parameters[] = {
    { "fuzz", "Fuzz", 0, 1, 0.3, Float, nullptr, false }, { "tone", "Tone", 0, 1, 0.5, Float, nullptr, false },
    { "gate", "Gate", -96, 0, -96, Float, db, false }, { "volume", "Volume", -36, 12, 0, Float, db, false },
    { "mix", "Mix", 0, 1, 1, Float, nullptr, false }, { "autogain", "Auto Gain", 0, 1, 1, LV2_ATOM__Bool, nullptr, false },
    { "inLowGain", "In Low Gain", -15, 15, 0, Float, db, false }, { "inLowFreq", "In Low Freq", 30, 500, 100, Float, hz, true },
    { "inMidGain", "In Mid Gain", -15, 15, 0, Float, db, false }, { "inMidFreq", "In Mid Freq", 200, 5000, 800, Float, hz, true },
    { "inHighGain", "In High Gain", -15, 15, 0, Float, db, false }, { "inHighFreq", "In High Freq", 1000, 16000, 3000, Float, hz, true },
    { "inLevel", "In EQ Level", -15, 15, 0, Float, db, false },
    { "outLowGain", "Out Low Gain", -15, 15, 0, Float, db, false }, { "outLowFreq", "Out Low Freq", 30, 500, 100, Float, hz, true },
    { "outMidGain", "Out Mid Gain", -15, 15, 0, Float, db, false }, { "outMidFreq", "Out Mid Freq", 200, 5000, 800, Float, hz, true },
    { "outHighGain", "Out High Gain", -15, 15, 0, Float, db, false }, { "outHighFreq", "Out High Freq", 1000, 16000, 5000, Float, hz, true },
    { "outLevel", "Out EQ Level", -15, 15, 0, Float, db, false },
    { "mode", "Mode", 0, 2, 0, LV2_ATOM__Int, nullptr, false }, { "bypass", "Bypass", 0, 1, 0, LV2_ATOM__Bool, nullptr, false },
    { "inMidQ", "In Mid Q", 0.4, 4, 0.8, Float, nullptr, true }, { "outMidQ", "Out Mid Q", 0.4, 4, 0.8, Float, nullptr, true },
    { "inEqOn", "In EQ On", 0, 1, 1, LV2_ATOM__Bool, nullptr, false }, { "outEqOn", "Out EQ On", 0, 1, 1, LV2_ATOM__Bool, nullptr, false },
    { "gateRelease", "Gate Release", 10, 1000, 120, Float, ms, true }, { "gateFloor", "Gate Floor", -60, 0, -60, Float, db, false },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::string folderOf (const std::string& path)
{
    return path.substr (0, path.find_last_of ('/'));
}

struct Node
{
    Node (LilvWorld* world, const std::string& uri) : node (lilv_new_uri (world, uri.c_str())) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

std::string getString (LilvWorld* world, const LilvNode* subject, const std::string& predicate)
{
    Node p (world, predicate);
    LilvNode* value = lilv_world_get (world, subject, p.node, nullptr);
    std::string result = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    return result;
}

bool hasPortProperty (LilvWorld* world, const LilvNode* subject, const std::string& propertyUri)
{
    Node p (world, LV2_CORE__portProperty);
    Node v (world, propertyUri);
    return lilv_world_ask (world, subject, p.node, v.node);
}

class LilvHosted : public ::testing::Test
{
protected:
    LilvHost host { folderOf (bundle) };
    const LilvPlugin* plugin = host.find (pluginUri);

    std::unique_ptr<LilvHost::Instance> instantiate()
    {
        auto instance = std::make_unique<LilvHost::Instance> (host, plugin, sampleRate);
        EXPECT_TRUE (instance->isValid());
        return instance;
    }

    // A 220 Hz sine at -10 dBFS, the same on both channels, continuing from block to block.
    std::vector<float> sineBlock (int blockIndex) const
    {
        std::vector<float> block (blockSize);
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (blockIndex * blockSize + i) / sampleRate);
        return block;
    }

    // Runs blocks of the sine and returns the largest difference, over the last block, between
    // the output and the input delayed by the reported latency: 0 for the clean signal.
    float runAndMeasureDifferenceFromDry (LilvHost::Instance& instance, int& blockIndex, int numBlocks)
    {
        std::vector<float> output;
        for (int b = 0; b < numBlocks; ++b, ++blockIndex)
        {
            const auto in = sineBlock (blockIndex);
            output = instance.run (in, in);
        }

        const auto latency = instance.latency();
        float difference = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto delayedIndex = (blockIndex - 1) * blockSize + i - latency;
            const auto dry = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * delayedIndex / sampleRate);
            difference = std::max ({ difference, std::abs (output[(size_t) i] - dry), std::abs (output[(size_t) (blockSize + i)] - dry) });
        }
        return difference;
    }
};

TEST_F (LilvHosted, FindsThisPluginByUriAmongOthers)
{
    ASSERT_NE (plugin, nullptr) << pluginUri;
    const auto* bundleUri = lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin));
    char* bundlePath = lilv_file_uri_parse (bundleUri, nullptr);
    EXPECT_EQ (std::string (bundlePath), bundle + "/") << "the host found another copy of the plug-in";
    lilv_free (bundlePath);
    EXPECT_GT (lilv_plugins_size (lilv_world_get_all_plugins (host.world())), 1u) << "no other LV2 plug-in is installed";
}

// Hosts build their controls from the Turtle: names, ranges, defaults and types must stay as
// sessions saved them; units and the knobs' logarithmic scales let hosts show values as the
// plug-in does.
TEST_F (LilvHosted, TurtleDeclaresTypedParametersWithTheirRangesAndUnits)
{
    ASSERT_NE (plugin, nullptr);
    auto* world = host.world();
    lilv_plugin_get_num_ports (plugin); // lilv reads the plug-in's own Turtle files on first use

    Node writable (world, LV2_PATCH__writable);
    LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.node, nullptr);
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (lilv_nodes_size (properties), 28u);
    lilv_nodes_free (properties);

    for (const auto& p : parameters)
    {
        Node subject (world, property (p.id));
        EXPECT_EQ (getString (world, subject.node, LILV_NS_RDFS "label"), p.label) << p.id;
        EXPECT_EQ (getString (world, subject.node, LILV_NS_RDFS "range"), p.type) << p.id;

        const bool isSwitch = std::string (p.type) == LV2_ATOM__Bool;
        EXPECT_EQ (hasPortProperty (world, subject.node, LV2_CORE__toggled), isSwitch) << p.id;
        EXPECT_EQ (std::stod (getString (world, subject.node, LV2_CORE__default)), p.defaultValue) << p.id;
        EXPECT_NEAR (std::stod (getString (world, subject.node, LV2_CORE__minimum)), p.minimum, 1e-6) << p.id;
        EXPECT_NEAR (std::stod (getString (world, subject.node, LV2_CORE__maximum)), p.maximum, 1e-6) << p.id;
        EXPECT_EQ (getString (world, subject.node, LV2_UNITS__unit), p.unit != nullptr ? p.unit : "") << p.id;
        EXPECT_EQ (hasPortProperty (world, subject.node, LV2_PORT_PROPS__logarithmic), p.logarithmic) << p.id;
    }

    Node mode (world, property ("mode"));
    EXPECT_TRUE (hasPortProperty (world, mode.node, LV2_CORE__integer));
    EXPECT_TRUE (hasPortProperty (world, mode.node, LV2_CORE__enumeration));
    EXPECT_EQ (getString (world, mode.node, LV2_CORE__minimum), "0");
    EXPECT_EQ (getString (world, mode.node, LV2_CORE__maximum), "2");

    Node scalePoint (world, LV2_CORE__scalePoint);
    LilvNodes* points = lilv_world_find_nodes (world, mode.node, scalePoint.node, nullptr);
    std::set<std::pair<double, std::string>> found;
    LILV_FOREACH (nodes, it, points)
    {
        const auto* point = lilv_nodes_get (points, it);
        found.insert ({ std::stod (getString (world, point, LILV_NS_RDF "value")), getString (world, point, LILV_NS_RDFS "label") });
    }
    lilv_nodes_free (points);
    const std::set<std::pair<double, std::string>> expected { { 0.0, "Germanium" }, { 1.0, "Silicon" }, { 2.0, "Tube" } };
    EXPECT_EQ (found, expected);
}

// The maker as hosts list it: a name and a homepage, and no address rather than an empty one
// (which Turtle reads as the address of the file itself).
TEST_F (LilvHosted, TurtleNamesTheMaker)
{
    ASSERT_NE (plugin, nullptr);
    const auto text = [] (LilvNode* node)
    {
        std::string result = node != nullptr ? lilv_node_as_string (node) : "";
        lilv_node_free (node);
        return result;
    };

    EXPECT_EQ (text (lilv_plugin_get_author_name (plugin)), "Velmorant");
    EXPECT_EQ (text (lilv_plugin_get_author_homepage (plugin)), "https://velmorant.example.org");
    const auto email = text (lilv_plugin_get_author_email (plugin));
    EXPECT_TRUE (email.empty() || email.rfind ("mailto:", 0) == 0) << email;
}

TEST_F (LilvHosted, EveryPresetHasAName)
{
    ASSERT_NE (plugin, nullptr);
    auto* world = host.world();
    Node presetClass (world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.node);
    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        lilv_world_load_resource (world, preset);
        EXPECT_FALSE (getString (world, preset, LILV_NS_RDFS "label").empty()) << lilv_node_as_uri (preset);
    }
    lilv_nodes_free (presets);
}

// The host sees the real value of every parameter after insert and when it asks for them.
TEST_F (LilvHosted, ReportsEveryValueAfterInsertAndOnRequest)
{
    ASSERT_NE (plugin, nullptr);
    auto instance = instantiate();
    const auto silence = std::vector<float> (blockSize, 0.0f);

    for (const bool ask : { false, true })
    {
        if (ask)
            instance->requestValues();
        instance->run (silence, silence);
        const auto reports = instance->takeReports();
        EXPECT_EQ (reports.size(), 28u) << (ask ? "after patch:Get" : "after insert");
        for (const auto& p : parameters)
        {
            const auto it = reports.find (property (p.id));
            ASSERT_NE (it, reports.end()) << p.id;
            EXPECT_NEAR (it->second.value, p.defaultValue, 1e-6) << p.id;
            // Values go out as atom:Float whatever the declared type: the one numeric type
            // every host reads.
            EXPECT_EQ (it->second.type, LV2_ATOM__Float) << p.id;
        }
    }

    // Nothing changed: nothing more is reported.
    instance->run (silence, silence);
    EXPECT_TRUE (instance->takeReports().empty());
}

// Values the host sets reach the plug-in, survive its state saved as Turtle text, and a new
// instance restored from it reports them to the host.
TEST_F (LilvHosted, RestoredStateIsReportedToTheHost)
{
    ASSERT_NE (plugin, nullptr);
    auto first = instantiate();
    const auto silence = std::vector<float> (blockSize, 0.0f);
    first->run (silence, silence);
    first->takeReports();

    first->setInt (property ("mode"), 2);
    first->setFloat (property ("fuzz"), 0.7f);
    first->setFloat (property ("inLowFreq"), 250.0f);
    first->setBool (property ("outEqOn"), false);
    first->setBool (property ("bypass"), true);
    first->run (silence, silence);

    const auto saved = first->saveState();
    ASSERT_FALSE (saved.empty());

    auto second = instantiate();
    second->run (silence, silence);
    second->takeReports();
    ASSERT_TRUE (second->restoreState (saved));
    second->run (silence, silence);
    const auto reports = second->takeReports();

    const std::pair<const char*, double> restored[] = { { "mode", 2.0 }, { "fuzz", 0.7 }, { "inLowFreq", 250.0 }, { "outEqOn", 0.0 }, { "bypass", 1.0 }, { "tone", 0.5 } };
    for (const auto& [id, value] : restored)
    {
        const auto it = reports.find (property (id));
        ASSERT_NE (it, reports.end()) << id;
        EXPECT_NEAR (it->second.value, value, 1e-6) << id;
    }
}

// The plug-in's own bypass parameter works while the host's enable switch is on, and the
// host's switch still bypasses; a bypassed plug-in passes its input, delayed by its latency.
TEST_F (LilvHosted, BypassFollowsTheParameterAndTheHostSwitch)
{
    ASSERT_NE (plugin, nullptr);
    auto instance = instantiate();
    int blockIndex = 0;
    constexpr int settleBlocks = 20; // well past the bypass crossfade
    constexpr float dryTolerance = 1e-4f;

    instance->setFloat (property ("fuzz"), 0.9f);
    EXPECT_GT (runAndMeasureDifferenceFromDry (*instance, blockIndex, settleBlocks), 0.05f) << "the fuzz does not change the sound";
    instance->takeReports();

    // The plug-in's own parameter, from the host.
    instance->setBool (property ("bypass"), true);
    EXPECT_LT (runAndMeasureDifferenceFromDry (*instance, blockIndex, settleBlocks), dryTolerance) << "the bypass parameter does not bypass";
    instance->requestValues();
    instance->run (sineBlock (blockIndex), sineBlock (blockIndex));
    ++blockIndex;
    EXPECT_EQ (instance->takeReports().at (property ("bypass")).value, 1.0);

    instance->setBool (property ("bypass"), false);
    EXPECT_GT (runAndMeasureDifferenceFromDry (*instance, blockIndex, settleBlocks), 0.05f);
    instance->takeReports();

    // The host's switch: the plug-in bypasses and tells the host its bypass parameter moved.
    instance->setEnabled (false);
    EXPECT_LT (runAndMeasureDifferenceFromDry (*instance, blockIndex, settleBlocks), dryTolerance) << "the host's switch does not bypass";
    auto reports = instance->takeReports();
    ASSERT_EQ (reports.count (property ("bypass")), 1u);
    EXPECT_EQ (reports[property ("bypass")].value, 1.0);

    instance->setEnabled (true);
    EXPECT_GT (runAndMeasureDifferenceFromDry (*instance, blockIndex, settleBlocks), 0.05f) << "the host's switch does not return";
    reports = instance->takeReports();
    ASSERT_EQ (reports.count (property ("bypass")), 1u);
    EXPECT_EQ (reports[property ("bypass")].value, 0.0);

    // A restored state with the bypass on stays bypassed while the host's switch is on.
    instance->setBool (property ("bypass"), true);
    instance->run (sineBlock (blockIndex), sineBlock (blockIndex));
    ++blockIndex;
    const auto saved = instance->saveState();
    auto restored = instantiate();
    ASSERT_TRUE (restored->restoreState (saved));
    int restoredBlock = 0;
    EXPECT_LT (runAndMeasureDifferenceFromDry (*restored, restoredBlock, settleBlocks), dryTolerance) << "the restored bypass does not hold";
}

// A host deactivates and activates an instance again before an export, or to run it with other
// block lengths: the instance then starts afresh. It sounds the same as a new instance restored
// from its state, in blocks of any length up to the longest the host announced.
TEST_F (LilvHosted, ReactivatedInstanceStartsAfreshInBlocksOfOtherLengths)
{
    ASSERT_NE (plugin, nullptr);
    auto used = instantiate();
    used->setInt (property ("mode"), 1);
    used->setFloat (property ("fuzz"), 0.9f);
    used->setFloat (property ("inMidFreq"), 1500.0f);
    for (int b = 0; b < 40; ++b)
        used->run (sineBlock (b), sineBlock (b));
    const auto saved = used->saveState();
    ASSERT_FALSE (saved.empty());
    used->deactivate();
    used->activate();

    auto fresh = instantiate();
    fresh->deactivate();
    ASSERT_TRUE (fresh->restoreState (saved));
    fresh->activate();

    int position = 0;
    float loudest = 0.0f;
    for (const int length : { LilvHost::maxBlockLength, 1, 333, 64, LilvHost::maxBlockLength, 2048 })
    {
        std::vector<float> in ((size_t) length);
        for (int i = 0; i < length; ++i)
            in[(size_t) i] = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (position + i) / sampleRate);
        position += length;

        const auto fromUsed = used->run (in, in);
        const auto fromFresh = fresh->run (in, in);
        ASSERT_EQ (fromUsed.size(), 2u * (size_t) length);
        ASSERT_EQ (fromUsed, fromFresh) << "block of " << length << " samples";
        for (const auto sample : fromUsed)
            loudest = std::max (loudest, std::abs (sample));
    }
    EXPECT_GT (loudest, 0.05f) << "the instance is silent after activation";

    // It still answers the host.
    used->requestValues();
    used->run (sineBlock (0), sineBlock (0));
    EXPECT_EQ (used->takeReports().at (property ("mode")).value, 1.0);
}

// A host at fault runs a block longer than the longest it announced: the plug-in processes all
// of it, as it does the same samples in blocks of the announced length, and writes nowhere else.
TEST_F (LilvHosted, BlockLongerThanAnnouncedIsProcessedInFull)
{
    ASSERT_NE (plugin, nullptr);
    auto atOnce = instantiate();
    auto inPieces = instantiate();
    for (auto* instance : { atOnce.get(), inPieces.get() })
        instance->setFloat (property ("fuzz"), 0.8f);

    constexpr int length = 2 * LilvHost::maxBlockLength + 123;
    std::vector<float> in ((size_t) length);
    for (int i = 0; i < length; ++i)
        in[(size_t) i] = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * i / sampleRate);

    const auto whole = atOnce->run (in, in);
    std::vector<float> left, right;
    for (int offset = 0; offset < length; offset += LilvHost::maxBlockLength)
    {
        const auto end = in.begin() + std::min (offset + LilvHost::maxBlockLength, length);
        const std::vector<float> piece (in.begin() + offset, end);
        const auto out = inPieces->run (piece, piece);
        left.insert (left.end(), out.begin(), out.begin() + (long) piece.size());
        right.insert (right.end(), out.begin() + (long) piece.size(), out.end());
    }
    left.insert (left.end(), right.begin(), right.end());
    EXPECT_EQ (whole, left);
    // The last piece, past twice the announced length, carries sound.
    EXPECT_GT (*std::max_element (whole.begin() + 2 * LilvHost::maxBlockLength, whole.begin() + length), 0.05f);
}

// The plug-in's block travels in the saved Turtle as the wrapper's own base64 text: the
// byte count, a dot, then six bits a character, least significant bit first.
const std::string base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

std::string fromBase64 (const std::string& text)
{
    const auto dot = text.find ('.');
    std::string bytes (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;

    for (const auto c : text.substr (dot + 1))
        for (int k = 0; k < 6; ++k, ++bit)
            if (bit < 8 * bytes.size())
                bytes[bit >> 3] = (char) (bytes[bit >> 3] | (((base64Alphabet.find (c) >> k) & 1) << (bit & 7)));

    return bytes;
}

std::string toBase64 (const std::string& bytes)
{
    auto text = std::to_string (bytes.size()) + ".";

    for (size_t i = 0; i < (8 * bytes.size() + 5) / 6; ++i)
    {
        size_t value = 0;

        for (size_t k = 0, bit = 6 * i; k < 6 && bit < 8 * bytes.size(); ++k, ++bit)
            value |= (size_t) ((((unsigned char) bytes[bit >> 3]) >> (bit & 7)) & 1) << k;

        text += base64Alphabet[value];
    }

    return text;
}

// A saved Turtle state with the attribute given to the root element of the plug-in's block
// ("VC2!", the text's length, the XML text, a zero byte); empty if it has no such block.
std::string withRootAttribute (const std::string& turtle, const std::string& attribute)
{
    std::smatch found;

    if (! std::regex_search (turtle, found, std::regex ("\"([0-9]+\\.[A-Za-z0-9.+]+)\"")))
        return {};

    auto block = fromBase64 (found[1].str());
    const auto root = block.find ("<PARAMS");

    if (block.compare (0, 4, "VC2!") != 0 || root == std::string::npos)
        return {};

    block.insert (root + 7, " " + attribute);
    const auto length = (uint32_t) (block.size() - 9);

    for (int i = 0; i < 4; ++i)
        block[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);

    return found.prefix().str() + "\"" + toBase64 (block) + "\"" + found.suffix().str();
}

// The latency port follows the quality settings a restored state brings (4 samples at the
// defaults, 5 with High or with Highest offline, at 48 kHz), from the first block after the
// restore, and stays when the host starts and stops free-wheeling (rendering offline).
TEST_F (LilvHosted, LatencyFollowsTheRestoredQualityAndNotTheFreeWheeling)
{
    ASSERT_NE (plugin, nullptr);
    auto instance = instantiate();
    const auto silence = std::vector<float> (blockSize, 0.0f);
    instance->run (silence, silence);
    EXPECT_EQ (instance->latency(), 4);

    const auto saved = instance->saveState();
    ASSERT_FALSE (saved.empty());

    for (const auto& [attribute, latency] : { std::pair<std::string, int> ("oversampling=\"high\"", 5),
                                              std::pair<std::string, int> ("offlineOversampling=\"highest\"", 5) })
    {
        SCOPED_TRACE (attribute);
        const auto changed = withRootAttribute (saved, attribute);
        ASSERT_FALSE (changed.empty());
        ASSERT_TRUE (instance->restoreState (changed));
        instance->run (silence, silence);
        EXPECT_EQ (instance->latency(), latency);

        for (const auto freeWheeling : { true, false })
        {
            instance->setFreeWheeling (freeWheeling);
            instance->run (silence, silence);
            EXPECT_EQ (instance->latency(), latency) << (freeWheeling ? "free-wheeling" : "real time again");
        }

        ASSERT_TRUE (instance->restoreState (saved));
        instance->run (silence, silence);
        EXPECT_EQ (instance->latency(), 4);
    }
}
}
