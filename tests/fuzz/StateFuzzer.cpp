// Feeds arbitrary bytes to the processor's state restore, as a host handing back a
// damaged or hostile project would (setStateInformation hands its block to
// StateIO::restore, which also says whether it took the block). For every input:
// - a refused block changes nothing: the saved state is the same, byte for byte;
// - a taken block leaves every parameter finite and inside its range; the block saved
//   then is itself taken and gives back the same parameter values and editor properties
//   (a restored value outside a parameter's range may stay in the saved text as it came:
//   it is limited again, to the same value, when that block is restored); and the
//   processor then renders finite audio.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer; any report is a failure.

#include "plugin/PluginProcessor.h"
#include "plugin/StateIO.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

// One processor for the whole run: each input meets the state the previous ones left.
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    FuzzBoxProcessor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;

    Fixture()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
        {
            const float normalised = parameter->getValue();
            require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                     "a restored parameter is outside its range");
            values.push_back (normalised);
        }
        return values;
    }

    juce::NamedValueSet editorProperties() const
    {
        juce::NamedValueSet properties;
        for (int i = 0; i < processor.apvts.state.getNumProperties(); ++i)
        {
            const auto name = processor.apvts.state.getPropertyName (i);
            properties.set (name, processor.apvts.state.getProperty (name));
        }
        return properties;
    }

    void requireFiniteAudio()
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i + ch));

        processor.processBlock (audio, midi);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                require (std::isfinite (audio.getSample (ch, i)), "non-finite output after a restore");
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& f = fixture();
    const auto before = f.save();

    const bool taken = StateIO::restore (f.processor.apvts, data, (int) size);

    if (! taken)
    {
        require (f.save() == before, "a refused block changed the state");
        return 0;
    }

    const auto values = f.parameterValues();
    const auto properties = f.editorProperties();

    const auto saved = f.save();
    require (StateIO::restore (f.processor.apvts, saved.getData(), (int) saved.getSize()),
             "a saved block was refused");
    require (f.parameterValues() == values, "a saved block restores other parameter values");
    require (f.editorProperties() == properties, "a saved block restores other editor properties");

    f.requireFiniteAudio();
    return 0;
}
