#pragma once

#include <juce_core/juce_core.h>

// Command line of velmorant-render.
struct RenderOptions
{
    juce::String inputPath;
    juce::String outputPath;
    juce::StringArray assignments; // "ID=VALUE", in the order given
    juce::String presetName;       // a factory preset, applied before the --set options
    juce::String statePath;
    juce::String saveStatePath;
    int blockSize = 512;
    juce::String quality;          // "standard", "high" or "highest"; empty: as the state says
    bool compensate = false;
    bool listParameters = false;
    bool listPresets = false;
    bool showHelp = false;
    bool showVersion = false;

    // Reads the arguments (without the program name); fails with a one-line message.
    static juce::Result parse (const juce::StringArray& args, RenderOptions& options);

    static juce::String usage();
};
