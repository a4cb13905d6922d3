#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Runs a built command-line tool as a user would, and keeps its exit code and everything
// it printed (standard output and error together).
namespace ToolRun
{
    struct Result
    {
        int exitCode;
        juce::String output;
    };

    inline Result run (const juce::String& binary, const juce::StringArray& args)
    {
        juce::StringArray command { binary };
        command.addArray (args);
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, "could not start" };

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return { (int) process.getExitCode(), output };
    }

    // A test with a folder of its own for the files a tool reads and writes, removed after.
    class FolderTest : public ::testing::Test
    {
    protected:
        juce::TemporaryFile folderHolder;
        juce::File dir;

        void SetUp() override
        {
            dir = folderHolder.getFile();
            ASSERT_TRUE (dir.createDirectory());
        }

        void TearDown() override { dir.deleteRecursively(); }
    };
}
