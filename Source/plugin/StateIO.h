#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Saving and restoring the parameter state as the host's opaque block:
// magic "VC2!", length, the "PARAMS" tree as single-line XML, a zero byte.
namespace StateIO
{
    // The root property that marks a factory preset's block; its value is the preset's name.
    // Restoring such a block sets the sound only: the editor's properties, the quality
    // settings and the bypass switch stay as they are, and the marker is not kept.
    inline constexpr const char* factoryPresetProperty = "factoryPreset";

    void save (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData);

    // Applies a saved block; returns false, changing nothing, when the block is not valid.
    bool restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes);

    // True when text holds an exponent of more digits than any float needs. JUCE's
    // number reader keeps the exponent in an int, which such a run would overflow.
    bool hasOverlongExponent (const juce::String& text);

    // True when a stored "value" is text (or a number) that reads fully as a finite number.
    bool isFiniteNumber (const juce::var& value);
}
