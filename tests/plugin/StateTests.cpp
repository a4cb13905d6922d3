#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <string>

namespace
{
juce::MemoryBlock saveState (FuzzBoxProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A state block as the host stores it, around the given XML text.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (0);
    out.writeString (xmlText); // writes the text plus its zero byte
    out.flush();
    const auto length = (juce::uint32) (block.getSize() - 9);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
    return block;
}

// A state block around raw text bytes, which need not be valid UTF-8.
juce::MemoryBlock blockFromRawText (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (juce::File (VELMORANT_TEST_DATA_DIR).getChildFile (name).loadFileAsData (block)) << name;
    return block;
}

float value (FuzzBoxProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

void setValue (FuzzBoxProcessor& p, const char* id, float v)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (v));
}

// Every parameter at a non-default value.
void setEverything (FuzzBoxProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float d = ranged->getDefaultValue();
        ranged->setValueNotifyingHost (d > 0.5f ? 0.2f : 0.8f);
    }
}

TEST (StateBlock, HasTheDocumentedLayout)
{
    FuzzBoxProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const juce::uint32 length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"));
    EXPECT_TRUE (text.endsWith ("</PARAMS>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    int paramCount = 0;
    for (int i = text.indexOf ("<PARAM "); i >= 0; i = text.indexOf (i + 1, "<PARAM "))
        ++paramCount;
    EXPECT_EQ (paramCount, 28);
}

TEST (StateBlock, RoundTripsEveryParameterAndEditorPropertyIntoANewInstance)
{
    FuzzBoxProcessor source;
    setEverything (source);
    source.apvts.state.setProperty ("uiScale", 1.5, nullptr);
    source.apvts.state.setProperty ("inputEqOpen", true, nullptr);
    source.apvts.state.setProperty ("outputEqOpen", false, nullptr);
    const auto block = saveState (source);

    FuzzBoxProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (auto* param : source.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        EXPECT_EQ (value (target, ranged->paramID.toRawUTF8()), value (source, ranged->paramID.toRawUTF8())) << ranged->paramID;
        EXPECT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    }
    EXPECT_EQ ((double) target.apvts.state.getProperty ("uiScale"), 1.5);
    EXPECT_TRUE ((bool) target.apvts.state.getProperty ("inputEqOpen"));
    EXPECT_TRUE (target.apvts.state.hasProperty ("outputEqOpen"));
    EXPECT_FALSE ((bool) target.apvts.state.getProperty ("outputEqOpen"));

    // And the block saved again is the same block.
    EXPECT_EQ (saveState (target), block);
}

TEST (StateBlock, BadBlocksAreIgnoredWithoutAnyChange)
{
    FuzzBoxProcessor processor;
    setValue (processor, "fuzz", 0.7f);
    const auto before = saveState (processor);

    auto wrongMagic = before;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = before;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    const auto eightBytes = juce::MemoryBlock (before.getData(), 8);

    const juce::MemoryBlock badBlocks[] = {
        juce::MemoryBlock(),
        eightBytes,
        wrongMagic,
        zeroLength,
        blockFromXml ("<PARAMS><PARAM id=\"fuzz\" value=\"0.1\"/>"), // not well-formed
        blockFromXml ("<PARAM id=\"fuzz\" value=\"0.1\"/>"),          // wrong root
        blockFromXml ("not xml at all"),
        blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><!DOCTYPE x><PARAM id=\"fuzz\" value=\"0.1\"/></PARAMS>"),
        blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"fuzz\" value=\"0.1\"/><?xml version=\"1.0\"?></PARAMS>"),
        // Found by the state fuzzer: JUCE's XML reader never returns from this one.
        fixture ("bad-state/processing-instruction-inside.bin"),
        blockFromXml ("<PARAMS><PARAM id=\"fuzz\" value=\"0.1\" value=\"0.9\"/></PARAMS>"), // repeated attribute
        // Text that is not UTF-8: a complete document followed by broken bytes, a broken
        // sequence inside a value, a lead byte cut off by the end of the text.
        blockFromRawText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"fuzz\" value=\"0.1\"/></PARAMS>\xff\xff\xff\xff\xff"),
        blockFromRawText ("<PARAMS><PARAM id=\"fuzz\" value=\"0.\xfe" "1\"/></PARAMS>"),
        blockFromRawText ("<PARAMS><PARAM id=\"fuzz\" value=\"0.1\"/></PARAMS>\xe2\x88"),
        // Sequences that are not UTF-8 although their bytes have its shape: an overlong "2"
        // in a tag name (found by the state fuzzer: the block was taken and saved back with
        // half of the sequence, and that saved block was refused), an encoded surrogate,
        // and a code point above U+10FFFF.
        fixture ("bad-state/overlong-utf8-in-tag.bin"),
        blockFromRawText ("<PARAMS><PAR\xc0\xb2 id=\"fuzz\" value=\"0.1\"/></PARAMS>"),
        blockFromRawText ("<PARAMS><PARAM id=\"fuzz\" value=\"0.1\" x=\"\xed\xa0\x80\"/></PARAMS>"),
        blockFromRawText ("<PARAMS><PARAM id=\"fuzz\" value=\"0.1\" x=\"\xf4\x90\x80\x80\"/></PARAMS>"),
    };

    for (const auto& bad : badBlocks)
    {
        processor.setStateInformation (bad.getData(), (int) bad.getSize());
        EXPECT_EQ (saveState (processor), before) << bad.getSize();
    }
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (processor), before);
}

TEST (StateBlock, OlderStatesKeepParametersTheyDoNotMention)
{
    FuzzBoxProcessor processor;
    setValue (processor, "gateFloor", -24.0f);
    setValue (processor, "fuzz", 0.9f);

    const auto block = blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                     "<PARAMS><PARAM id=\"fuzz\" value=\"0.25\"/><PARAM id=\"retired\" value=\"3\"/></PARAMS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (value (processor, "fuzz"), 0.25f);
    EXPECT_FLOAT_EQ (value (processor, "gateFloor"), -24.0f);
    EXPECT_FLOAT_EQ (value (processor, "tone"), 0.5f);

    const auto floorChild = processor.apvts.state.getChildWithProperty ("id", "gateFloor");
    ASSERT_TRUE (floorChild.isValid());
    EXPECT_FLOAT_EQ ((float) floorChild.getProperty ("value"), -24.0f);
    EXPECT_TRUE (processor.apvts.state.getChildWithProperty ("id", "retired").isValid());

    const auto saved = saveState (processor);
    const juce::String text (static_cast<const char*> (saved.getData()) + 8);
    EXPECT_TRUE (text.contains ("id=\"gateFloor\" value=\"-24"));
}

// Text in other scripts is UTF-8 like any other: two-, three- and four-byte sequences,
// at the edges of the ranges the stricter check of the text allows, leave a block whole.
TEST (StateBlock, MultiByteTextIsTaken)
{
    FuzzBoxProcessor processor;
    const auto block = blockFromRawText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS note=\"\xc3\xa9 \xe0\xa0\x80 "
                                         "\xed\x9f\xbf \xe2\x86\x92 \xf0\x9f\x8e\xb8 \xf4\x8f\xbf\xbf\">"
                                         "<PARAM id=\"fuzz\" value=\"0.25\"/></PARAMS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (value (processor, "fuzz"), 0.25f);
    EXPECT_EQ (processor.apvts.state.getProperty ("note").toString(),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9 \xe0\xa0\x80 \xed\x9f\xbf \xe2\x86\x92 \xf0\x9f\x8e\xb8 \xf4\x8f\xbf\xbf")));
}

TEST (StateBlock, LowerCaseRootLongLengthAndMissingOrBadValues)
{
    FuzzBoxProcessor processor;
    setValue (processor, "tone", 0.9f);
    setValue (processor, "volume", 3.0f);
    setValue (processor, "mix", 0.4f);
    setValue (processor, "gate", -30.0f);
    setValue (processor, "outHighFreq", 2000.0f);
    setValue (processor, "outLowFreq", 300.0f);
    setValue (processor, "inMidQ", 4.0f);

    // A child without a value, and values that are not finite numbers, give the default,
    // also in a child of another type (the parameter state finds a child by its id; the
    // state fuzzer found the second of these).
    auto block = blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <params uiScale=\"1.25\">"
                               "<PARAM id=\"fuzz\" value=\"0.6\"/><PARAM id=\"tone\"/>"
                               "<PARAM id=\"volume\" value=\"nan\"/><PARAM id=\"mix\" value=\"inf\"/>"
                               "<PARAM id=\"gate\" value=\"loud\"/><PARAM id=\"gateRelease\" value=\"5000\"/>"
                               "<PARAM id=\"outHighFreq\" value=\"1e-99999999999\"/>"
                               "<OTHER id=\"outLowFreq\" value=\"nan\"/><PAMRA id=\"inMidQ\" value=\"0.11e308997317791\"/></params>");
    // Claim more text than the block holds: only the bytes present are read.
    const juce::uint32 tooLong = 100000;
    std::memcpy (static_cast<char*> (block.getData()) + 4, &tooLong, 4);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (value (processor, "fuzz"), 0.6f);
    EXPECT_FLOAT_EQ (value (processor, "tone"), 0.5f);
    EXPECT_FLOAT_EQ (value (processor, "volume"), 0.0f);
    EXPECT_FLOAT_EQ (value (processor, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (value (processor, "gate"), -96.0f);
    EXPECT_FLOAT_EQ (value (processor, "gateRelease"), 1000.0f); // limited by the range
    EXPECT_FLOAT_EQ (value (processor, "outHighFreq"), 5000.0f); // an exponent past any float

    for (const auto* id : { "outLowFreq", "inMidQ" })
    {
        auto* param = processor.apvts.getParameter (id);
        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << id;
    }
    EXPECT_EQ ((double) processor.apvts.state.getProperty ("uiScale"), 1.25);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("inputEqOpen"));

    for (auto* param : processor.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}

// A parameter given twice takes the last value, and the block saved then holds it once, so
// that it restores to the very same value (the state fuzzer found the earlier copy left behind
// with a value the parameter no longer had, so that restoring the saved block moved it).
TEST (StateBlock, AParameterGivenTwiceTakesTheLastAndIsSavedOnce)
{
    FuzzBoxProcessor processor;
    const auto block = blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
                                     "<PARAM id=\"inMidQ\" value=\"3.7\"/><PARAM id=\"fuzz\" value=\"0.6\"/>"
                                     "<PARAM id=\"inMidQ\" value=\"3.299999237060547\"/></PARAMS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    const auto normalised = processor.apvts.getParameter ("inMidQ")->getValue();
    EXPECT_NEAR (value (processor, "inMidQ"), 3.3f, 1.0e-4f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const juce::String text (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    EXPECT_EQ (text.indexOf ("id=\"inMidQ\""), text.lastIndexOf ("id=\"inMidQ\"")) << text;

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (processor.apvts.getParameter ("inMidQ")->getValue(), normalised);
    EXPECT_FLOAT_EQ (value (processor, "fuzz"), 0.6f);
}

// The name="value" pairs written in one element's start tag.
std::map<std::string, std::string> writtenAttributes (const std::string& element)
{
    static const std::regex attribute (R"re(([A-Za-z]+)="([^"]*)")re");
    std::map<std::string, std::string> attributes;

    for (auto it = std::sregex_iterator (element.begin(), element.end(), attribute); it != std::sregex_iterator(); ++it)
        attributes[(*it)[1]] = (*it)[2];

    return attributes;
}

// Parameter values ("id" to "value") and root attributes as a fixture's text spells them,
// read with plain pattern matching rather than the plug-in's XML reader.
struct WrittenState
{
    std::map<std::string, double> values;
    std::map<std::string, std::string> rootAttributes;

    explicit WrittenState (const juce::MemoryBlock& block)
    {
        const std::string text (static_cast<const char*> (block.getData()), block.getSize());
        static const std::regex param (R"re(<PARAM id="([A-Za-z]+)" value="([^"]*)"/>)re");
        static const std::regex root (R"re(<PARAMS([^>]*)>)re");

        for (auto it = std::sregex_iterator (text.begin(), text.end(), param); it != std::sregex_iterator(); ++it)
            values[(*it)[1]] = std::stod ((*it)[2]);

        std::smatch match;
        if (std::regex_search (text, match, root))
            rootAttributes = writtenAttributes (match[1]);
    }
};

struct SavedStateFixture
{
    const char* file;
    size_t numParameters;    // how many the file holds: older versions had fewer
    size_t numRootAttributes; // the editor's properties
};

// Saved states kept from earlier versions and sessions: each restores exactly the values
// written in it. Parameters it does not mention keep the values they had, and the editor
// properties are what it says, absent where it says nothing.
TEST (StateBlock, SavedFixturesRestoreTheValuesWrittenInThem)
{
    const SavedStateFixture fixtures[] = {
        { "state/default.state", 28, 0 },
        { "state/every-setting.state", 28, 0 },
        { "state/editor-properties.state", 28, 3 },
        { "state/older-version.state", 22, 0 },
    };

    for (const auto& f : fixtures)
    {
        SCOPED_TRACE (f.file);
        const auto block = fixture (f.file);
        const WrittenState written (block);
        ASSERT_EQ (written.values.size(), f.numParameters);
        ASSERT_EQ (written.rootAttributes.size(), f.numRootAttributes);

        // Everything away from its default, and editor properties the file may not have.
        FuzzBoxProcessor processor;
        setEverything (processor);
        processor.apvts.state.setProperty ("uiScale", 1.8, nullptr);
        processor.apvts.state.setProperty ("inputEqOpen", false, nullptr);
        processor.apvts.state.setProperty ("outputEqOpen", true, nullptr);
        std::map<std::string, float> before;
        for (auto* param : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->paramID.toStdString();
            before[id] = value (processor, id.c_str());
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());

        for (const auto& [id, previous] : before)
        {
            const auto restored = value (processor, id.c_str());
            const auto entry = written.values.find (id);

            if (entry == written.values.end())
                EXPECT_EQ (restored, previous) << id << " is not in the file and keeps its value";
            else
                EXPECT_NEAR (restored, entry->second, 1.0e-5 * std::max (1.0, std::abs (entry->second))) << id;
        }

        for (const char* property : { "uiScale", "inputEqOpen", "outputEqOpen" })
        {
            const auto entry = written.rootAttributes.find (property);

            if (entry == written.rootAttributes.end())
                EXPECT_FALSE (processor.apvts.state.hasProperty (property)) << property;
            else
                EXPECT_EQ (processor.apvts.state.getProperty (property).toString().toStdString(), entry->second) << property;
        }
    }
}
}

// The oversampling quality travels in the state block beside the editor's properties,
// written only away from its default: a block saved at the defaults is byte for byte
// the block of an instance that never had the setting, and a block without it (an
// older one, or one saved at the defaults) sets an instance back to Standard.
TEST (StateBlock, OversamplingQualityRoundTripsAndIsAbsentAtTheDefault)
{
    using OversamplingQuality::Offline;
    using OversamplingQuality::RealTime;

    FuzzBoxProcessor untouched;
    const auto defaultBlock = saveState (untouched);

    FuzzBoxProcessor source;
    source.setRealTimeQuality (RealTime::high);
    source.setOfflineQuality (Offline::highest);
    const auto block = saveState (source);
    EXPECT_NE (block, defaultBlock);

    // The latency the host reads follows at once, before any block is processed.
    FuzzBoxProcessor target;
    EXPECT_EQ (target.getLatencySamples(), 4);
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.getRealTimeQuality(), RealTime::high);
    EXPECT_EQ (target.getOfflineQuality(), Offline::highest);
    EXPECT_EQ (target.getLatencySamples(), 5);
    EXPECT_EQ (saveState (target), block);

    // Each setting on its own, and back at the defaults.
    FuzzBoxProcessor single;
    single.setOfflineQuality (Offline::highest);
    const auto offlineOnly = saveState (single);
    target.setStateInformation (offlineOnly.getData(), (int) offlineOnly.getSize());
    EXPECT_EQ (target.getRealTimeQuality(), RealTime::standard);
    EXPECT_EQ (target.getOfflineQuality(), Offline::highest);

    source.setRealTimeQuality (RealTime::standard);
    source.setOfflineQuality (Offline::asRealTime);
    EXPECT_EQ (saveState (source), defaultBlock);

    // Blocks without the setting, and one with a value that means nothing, load as the defaults.
    for (const auto& older : { fixture ("state/older-version.state"), fixture ("state/default.state"), defaultBlock,
                               blockFromXml ("<PARAMS oversampling=\"ultra\" offlineOversampling=\"1\"/>") })
    {
        target.setRealTimeQuality (RealTime::high);
        target.setOfflineQuality (Offline::highest);
        target.setStateInformation (older.getData(), (int) older.getSize());
        EXPECT_EQ (target.getRealTimeQuality(), RealTime::standard);
        EXPECT_EQ (target.getOfflineQuality(), Offline::asRealTime);
        EXPECT_EQ (target.getLatencySamples(), 4);
        EXPECT_FALSE (target.apvts.state.hasProperty ("oversampling"));
        EXPECT_FALSE (target.apvts.state.hasProperty ("offlineOversampling"));
    }
}
