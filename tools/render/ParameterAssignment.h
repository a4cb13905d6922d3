#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Sets parameters from "ID=VALUE" texts and prints the parameter table.
namespace ParameterAssignment
{
    // A plain number is in the parameter's own units; other text goes through the
    // parameter's own text-to-value function. Fails for unknown ids and values the
    // parameter cannot read or that lie outside its range.
    juce::Result apply (juce::AudioProcessor& processor, const juce::String& assignment);

    juce::String table (juce::AudioProcessor& processor);
}
