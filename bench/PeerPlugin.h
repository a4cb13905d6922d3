#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

struct LilvWorldImpl;
struct LilvPluginImpl;
struct LilvInstanceImpl;

// Another LV2 plug-in, found by its exact URI among the system's LV2 bundles (LV2_PATH when
// set), run over a whole buffer of audio the way a plain host runs it: a mono plug-in gets one
// instance per channel, a plug-in with as many audio inputs as the audio has channels one
// instance for them all. Control inputs stay at their defaults, control outputs write to
// scratch values; any other port must be optional and is left unconnected.
class PeerPlugin
{
public:
    // Fails with a one-line reason on an unknown URI, a plug-in that needs a host feature, a port
    // this host cannot feed, an audio layout that does not fit the channels, or a failed instantiation.
    static juce::Result create (const juce::String& uri, int numChannels, double sampleRate, int maxBlockSize,
                                std::unique_ptr<PeerPlugin>& created);

    ~PeerPlugin();
    PeerPlugin (const PeerPlugin&) = delete;
    PeerPlugin& operator= (const PeerPlugin&) = delete;

    // Runs the audio through the instances in place, block by block, every instance once a block.
    void process (juce::AudioBuffer<float>& audio);

    juce::String libraryPath() const;
    int numInstances() const { return (int) instances.size(); }
    int channelsPerInstance() const { return (int) audioInputPorts.size(); }

private:
    PeerPlugin() = default;

    juce::Result findPorts();
    juce::Result instantiate (int numInstances, double sampleRate);

    struct Instance
    {
        LilvInstanceImpl* handle = nullptr;
        std::vector<float> portValues;             // control inputs and outputs, by port index
        std::vector<std::vector<float>> inputs, outputs; // one block per audio port
    };

    LilvWorldImpl* world = nullptr;
    const LilvPluginImpl* plugin = nullptr;
    int blockSize = 0;

    std::vector<uint32_t> audioInputPorts, audioOutputPorts, controlInputPorts, controlOutputPorts;
    std::vector<float> controlDefaults; // by port index
    std::vector<Instance> instances;
};
