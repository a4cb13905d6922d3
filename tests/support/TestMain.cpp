#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE message manager for the whole run, created on the test thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
