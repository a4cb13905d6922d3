// The threads a host runs against one instance, at full speed together: an audio
// thread processing blocks, a host thread automating parameters, another saving the
// state (as hosts may, at any time), and the message thread saving and restoring the
// state, changing the oversampling quality and opening and closing the editor. Built also with
// ThreadSanitizer, where any data race fails the run; here it checks that the audio stays
// finite and that every part got its turn. The message loop is run by this binary's one
// test, so it is a binary of its own.

#include "plugin/PluginProcessor.h"
#include "support/HostXErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Runs on the message thread, one step per timer tick: the editor is opened, kept open
// for a while so that its timers run, and closed again; every tick saves the state,
// restores the block saved on the previous tick and changes the quality settings.
class MessageThreadScript : private juce::Timer
{
public:
    MessageThreadScript (FuzzBoxProcessor& p, int roundsToRun) : processor (p), rounds (roundsToRun)
    {
        startTimer (4);
    }

    ~MessageThreadScript() override { stopTimer(); }

    int editorsOpened = 0;
    int statesRestored = 0;

private:
    void timerCallback() override
    {
        if (editor == nullptr && editorsOpened < rounds)
        {
            editor.reset (processor.createEditorIfNeeded());
            editor->addToDesktop (0);
            editor->setVisible (true);
            ++editorsOpened;
            ticksOpen = 0;
        }
        else if (editor != nullptr && ++ticksOpen >= 12)
        {
            editor.reset();
        }

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        if (! previous.isEmpty())
        {
            processor.setStateInformation (previous.getData(), (int) previous.getSize());
            ++statesRestored;
        }
        previous = saved;

        ++ticks;
        processor.setRealTimeQuality (ticks % 2 == 0 ? OversamplingQuality::RealTime::high
                                                     : OversamplingQuality::RealTime::standard);
        processor.setOfflineQuality (ticks % 3 == 0 ? OversamplingQuality::Offline::highest
                                                    : OversamplingQuality::Offline::asRealTime);

        if (editor == nullptr && editorsOpened >= rounds)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    FuzzBoxProcessor& processor;
    const int rounds;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int ticksOpen = 0;
    int ticks = 0;
    juce::MemoryBlock previous;
};

TEST (Threads, AudioAutomationStateAndEditorTogether)
{
    HostXErrors::ignoreLikeAHost();
    FuzzBoxProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksProcessed { 0 };
    std::atomic<int> automationSteps { 0 };
    std::atomic<int> statesSaved { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (! stop.load())
        {
            const int n = 1 + random.nextInt (blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, 0.8f * (random.nextFloat() - 0.5f));

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        allFinite = false;
            ++blocksProcessed;
        }
    });

    std::thread automationThread ([&]
    {
        juce::Random random (2);
        const auto& parameters = processor.getParameters();
        while (! stop.load())
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            ++automationSteps;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    std::thread stateThread ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            if (saved.getSize() > 8)
                ++statesSaved;

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    MessageThreadScript script (processor, 8);
    juce::MessageManager::getInstance()->runDispatchLoop();

    stop = true;
    audioThread.join();
    automationThread.join();
    stateThread.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_EQ (script.editorsOpened, 8);
    EXPECT_GT (script.statesRestored, 50);
    EXPECT_GT (blocksProcessed.load(), 100);
    EXPECT_GT (automationSteps.load(), 100);
    EXPECT_GT (statesSaved.load(), 100);
}
}
