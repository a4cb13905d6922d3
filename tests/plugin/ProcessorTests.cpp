/*
 * Checks what a host can learn from a freshly built processor: its identity, buses, single
 * program, supported layouts and editor. Each test builds its own processor, so no state passes
 * between them. None of them prepares the processor or runs audio; they query it directly, and the
 * layout test feeds it pairs built by makeLayout.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Adds exactly one bus per direction, even for a disabled set, so the cases differ in their
// channels and not in bus count.
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

TEST (Processor, HostFacingIdentity)
{
    FuzzBoxProcessor processor;
    EXPECT_EQ (processor.getName(), "Velmorant Fuzz");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // Compares pointers: the host must get the very parameter object that apvts holds.
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Processor, OneNamelessProgramThatNothingChanges)
{
    FuzzBoxProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getProgramName (7), juce::String());

    // A value off its default would expose a program change that reset parameters. The setter
    // takes a normalised value, and reading back 0.9 needs raw and normalised to agree there.
    processor.apvts.getParameter ("fuzz")->setValueNotifyingHost (0.9f);
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("fuzz")->load(), 0.9f);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Stereo to mono is refused although each side alone is acceptable, so both sides must match.
    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    FuzzBoxProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, CreatesAnEditor)
{
    FuzzBoxProcessor processor;
    // The caller owns the returned editor. Declared after the processor, it is destroyed first,
    // which its reference to the processor requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
}
}
