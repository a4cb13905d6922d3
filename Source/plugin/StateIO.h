#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Saving and restoring the parameter state as the host's opaque block:
// magic "VC2!", length, the "PARAMS" tree as single-line XML, a zero byte.
namespace StateIO
{
    // The root property that marks a factory preset's block; its value is the preset's name.
    // Restoring such a block sets the sound only: the editor's properties, the quality
    // settings and the bypass switch stay as they are, and the marker is not kept.
    inline constexpr const char* factoryPresetProperty = "factoryPreset";

    // The root properties the processor keeps outside the parameter state: `complete`
    // adds them to the copy of the state that is saved; `take` reads them out of (and
    // removes them from) a restored tree before it becomes the state. So the live tree,
    // which a host thread may copy at any time, is only ever changed under the lock the
    // parameter state takes for copying and replacing it.
    using RootProperties = std::function<void (juce::ValueTree&)>;

    void save (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData,
               const RootProperties& complete = {});

    // Applies a saved block; returns false, changing nothing (`take` not called), when the
    // block is not valid. A factory preset's block keeps the root properties the state has
    // now, so `take` is not called for it either: what the processor keeps outside the
    // parameter state stays as it is.
    bool restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes,
                  const RootProperties& take = {});

    // True when text holds an exponent of more digits than any float needs. JUCE's
    // number reader keeps the exponent in an int, which such a run would overflow.
    bool hasOverlongExponent (const juce::String& text);

    // True when a stored "value" is text (or a number) that reads fully as a finite number.
    bool isFiniteNumber (const juce::var& value);
}
