/*
 * Finds an LV2 plug-in through lilv, checks that it can be run on the given audio, and streams a
 * buffer through it. create() is the way in: it loads the world, looks up the plug-in, has
 * findPorts() sort the ports by kind, and then has instantiate() connect and activate the
 * instances. The port index lists and control defaults from findPorts() are what instantiate() and
 * process() work from, so that order is fixed. Plug-ins keep raw pointers into each instance's
 * buffers, which therefore must not be resized after connection. The destructor also cleans up a
 * peer that was only partly built.
 */
#include "PeerPlugin.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <cmath>

namespace
{
    // Lets a unique_ptr own a lilv node, so that early returns free it too.
    struct NodeFree
    {
        void operator() (LilvNode* node) const { lilv_node_free (node); }
    };
    using Node = std::unique_ptr<LilvNode, NodeFree>;

    // A control input without a default starts at 0, or at the nearer end of its range.
    float startingValue (float defaultValue, float minimum, float maximum)
    {
        // lilv reports a missing default, minimum or maximum as NaN, which fails this test.
        if (std::isfinite (defaultValue))
            return defaultValue;
        // Without a default, a range of 20 to 20000 starts at 20, -60 to -10 starts at -10, and -1
        // to 1 starts at 0.
        auto value = 0.0f;
        if (std::isfinite (minimum))
            value = std::max (value, minimum);
        if (std::isfinite (maximum))
            value = std::min (value, maximum);
        return value;
    }
}

juce::Result PeerPlugin::create (const juce::String& uri, int numChannels, double sampleRate, int maxBlockSize,
                                 std::unique_ptr<PeerPlugin>& created)
{
    // Owned from the start, so each failing return below runs the destructor and frees the world
    // and any instances made so far.
    std::unique_ptr<PeerPlugin> peer (new PeerPlugin());
    // Must be set before instantiate(), which sizes the audio buffers by it.
    peer->blockSize = maxBlockSize;
    peer->world = lilv_world_new();
    lilv_world_load_all (peer->world);

    // Declared after the peer and so destroyed before it, while the world still exists. A string
    // that lilv can't turn into a URI gives null and ends in the same "no LV2 plug-in" failure
    // below.
    const Node uriNode (lilv_new_uri (peer->world, uri.toRawUTF8()));
    if (uriNode != nullptr)
        peer->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (peer->world), uriNode.get());
    if (peer->plugin == nullptr)
        return juce::Result::fail ("no LV2 plug-in has the URI " + uri);

    // One required feature is enough to refuse the plug-in, as instantiate() offers none. The
    // first one's URI is copied into a string before the list that owns it is freed.
    if (auto* required = lilv_plugin_get_required_features (peer->plugin))
    {
        const auto count = lilv_nodes_size (required);
        const juce::String first = count > 0 ? lilv_node_as_uri (lilv_nodes_get (required, lilv_nodes_begin (required))) : "";
        lilv_nodes_free (required);
        if (count > 0)
            return juce::Result::fail (uri + " needs the host feature " + first + ", which this host does not offer");
    }

    if (auto found = peer->findPorts(); found.failed())
        return juce::Result::fail (uri + ": " + found.getErrorMessage());

    // Audio ports are paired by position, input k with output k, so both counts must match and be
    // above zero.
    const auto audioPorts = (int) peer->audioInputPorts.size();
    if (audioPorts == 0 || audioPorts != (int) peer->audioOutputPorts.size())
        return juce::Result::fail (uri + " has " + juce::String (audioPorts) + " audio inputs and "
                                   + juce::String (peer->audioOutputPorts.size())
                                   + " audio outputs; this host runs plug-ins with as many outputs as inputs");
    // For stereo audio, one port gives two instances and two ports give one. A plug-in with two
    // ports is refused for mono audio.
    if (audioPorts != 1 && audioPorts != numChannels)
        return juce::Result::fail (uri + " has " + juce::String (audioPorts) + " audio inputs for audio of "
                                   + juce::String (numChannels) + " channels; this host runs a mono plug-in once per channel"
                                   + " or a plug-in with one input per channel once");

    if (auto made = peer->instantiate (audioPorts == 1 ? numChannels : 1, sampleRate); made.failed())
        return juce::Result::fail (uri + ": " + made.getErrorMessage());

    // Handed over only when all steps have succeeded; on failure the caller's pointer stays as it
    // was.
    created = std::move (peer);
    return juce::Result::ok();
}

// Fills the four index lists in port order, which later decides which audio channel goes to which
// port.
juce::Result PeerPlugin::findPorts()
{
    const Node audioClass (lilv_new_uri (world, LV2_CORE__AudioPort));
    const Node controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    const Node inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    const Node outputClass (lilv_new_uri (world, LV2_CORE__OutputPort));
    const Node optional (lilv_new_uri (world, LV2_CORE__connectionOptional));

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
    // Sized for all ports, not just the controls, so that a port index can be used directly; the
    // entries of audio ports stay at 0 and are not connected.
    controlDefaults.assign (numPorts, 0.0f);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass.get());
        const bool isOutput = lilv_port_is_a (plugin, port, outputClass.get());
        const juce::String symbol (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));

        // The two flags are equal when a port has neither class or both, and then its direction is
        // undecided.
        if (isInput == isOutput)
            return juce::Result::fail ("port '" + symbol + "' is neither an input nor an output");

        if (lilv_port_is_a (plugin, port, audioClass.get()))
            (isInput ? audioInputPorts : audioOutputPorts).push_back (index);
        else if (lilv_port_is_a (plugin, port, controlClass.get()))
        {
            (isInput ? controlInputPorts : controlOutputPorts).push_back (index);
            // Control outputs get a value as well, so their scratch slots start out finite.
            controlDefaults[index] = startingValue (defaults[index], minimums[index], maximums[index]);
        }
        else if (! lilv_port_has_property (plugin, port, optional.get()))
            return juce::Result::fail ("port '" + symbol + "' is neither audio nor control, and this host connects no other kind");
    }
    return juce::Result::ok();
}

juce::Result PeerPlugin::instantiate (int numInstances, double sampleRate)
{
    // LV2 feature lists end with a null pointer, so this one is empty.
    const LV2_Feature* const noFeatures[] = { nullptr };
    // All instances exist with null handles before the first is created. If a later one fails, the
    // destructor can tell which need freeing.
    instances.resize ((size_t) numInstances);

    for (auto& instance : instances)
    {
        instance.handle = lilv_plugin_instantiate (plugin, sampleRate, noFeatures);
        if (instance.handle == nullptr)
            return juce::Result::fail ("the plug-in could not be instantiated");

        // Every port is connected once, before activation; the buffers never move after.
        instance.portValues = controlDefaults;
        // The plug-in keeps these addresses and reads or writes the values on each run.
        for (auto index : controlInputPorts)
            lilv_instance_connect_port (instance.handle, index, &instance.portValues[index]);
        for (auto index : controlOutputPorts)
            lilv_instance_connect_port (instance.handle, index, &instance.portValues[index]);

        // Each buffer holds exactly blockSize samples, so a run must never ask for more.
        instance.inputs.assign (audioInputPorts.size(), std::vector<float> ((size_t) blockSize, 0.0f));
        instance.outputs.assign (audioOutputPorts.size(), std::vector<float> ((size_t) blockSize, 0.0f));
        for (size_t k = 0; k < audioInputPorts.size(); ++k)
            lilv_instance_connect_port (instance.handle, audioInputPorts[k], instance.inputs[k].data());
        for (size_t k = 0; k < audioOutputPorts.size(); ++k)
            lilv_instance_connect_port (instance.handle, audioOutputPorts[k], instance.outputs[k].data());

        // Comes after all connections and before the first run, as LV2 requires.
        lilv_instance_activate (instance.handle);
    }
    return juce::Result::ok();
}

PeerPlugin::~PeerPlugin()
{
    // A non-null handle has always been activated, since instantiate() can't return between the
    // two steps, so deactivating it here is properly paired.
    for (auto& instance : instances)
    {
        if (instance.handle != nullptr)
        {
            lilv_instance_deactivate (instance.handle);
            lilv_instance_free (instance.handle);
        }
    }
    // Freed last, because the plug-in description the instances were made from belongs to the
    // world.
    if (world != nullptr)
        lilv_world_free (world);
}

// The audio must have the channel count given to create(), because the channel indices below are
// derived from the instances and their ports.
void PeerPlugin::process (juce::AudioBuffer<float>& audio)
{
    // As the hosts that run such plug-ins do on their audio threads.
    const juce::ScopedNoDenormals noDenormals;
    const auto channels = channelsPerInstance();
    const auto length = audio.getNumSamples();

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 1200 samples in blocks of 512 run as 512, 512 and 176.
        // Empty audio runs nothing.
        const auto count = std::min (blockSize, length - start);

        for (size_t i = 0; i < instances.size(); ++i)
        {
            // Instance i serves the channels from i * channels on: with mono instances the second
            // takes channel 1, while a single stereo instance takes channels 0 and 1.
            auto& instance = instances[i];
            for (int c = 0; c < channels; ++c)
                std::copy_n (audio.getReadPointer ((int) i * channels + c, start), count, instance.inputs[(size_t) c].data());

            // Only the first count samples are processed; after a short block the rest of the
            // buffers holds old data, which isn't copied out.
            lilv_instance_run (instance.handle, (uint32_t) count);

            for (int c = 0; c < channels; ++c)
                std::copy_n (instance.outputs[(size_t) c].data(), count, audio.getWritePointer ((int) i * channels + c, start));
        }
    }
}

juce::String PeerPlugin::libraryPath() const
{
    const auto* library = lilv_plugin_get_library_uri (plugin);
    if (library == nullptr)
        return {};
    // Gives null when the URI doesn't name a local file, and then the URI itself is returned. The
    // path is allocated by lilv, so it is released with lilv_free() once the string has copied it.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (library), nullptr);
    const juce::String result (path != nullptr ? path : lilv_node_as_uri (library));
    lilv_free (path);
    return result;
}
