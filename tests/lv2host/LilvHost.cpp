/*
 * Loads the LV2 world through lilv, turns plug-in URIs into running instances and exchanges audio
 * and atom messages with them. The host owns the world, the URI table and the feature array, which
 * instances reach by reference, so it must outlive them. Messages set between blocks collect in
 * one input sequence; run() closes it, processes the audio and gathers the plug-in's patch:Set
 * messages until takeReports() empties them. State goes through lilv's own functions, with two
 * static callbacks for the port values.
 */
#include "lv2host/LilvHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr size_t atomBufferBytes = 1 << 16;

// The C interface hands back the handle stored in mapFeatureData, which is the host itself, so
// plug-ins, lilv and this code share one URID table.
LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*> (handle)->map (uri);
}

const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<LilvHost*> (handle)->unmap (urid);
}

// Owns one lilv node for a scope. Copying is deleted because two owners would free the same node
// twice.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};
}

LilvHost::LilvHost (const std::string& bundleFolder)
{
    // lilv reads the search path when the world loads everything.
    const std::string path = bundleFolder + ":/usr/lib/lv2:/usr/local/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2";
    // The 1 replaces an LV2_PATH already in the environment, and the change holds for the whole
    // process.
    setenv ("LV2_PATH", path.c_str(), 1);

    lilvWorld = lilv_world_new();
    lilv_world_load_all (lilvWorld);

    mapFeatureData = { this, mapUri };
    unmapFeatureData = { this, unmapUrid };

    const auto atomInt = map (LV2_ATOM__Int);
    // The table is still empty here, so atom:Int gets URID 1, maxBlockLength 2 and minBlockLength
    // 3. The entries point at members of this host, which must therefore stay at its address. The
    // zeroed entry ends the array.
    options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockLengthOption },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlockLengthOption },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    featureStore = { { LV2_URID__map, &mapFeatureData },
                     { LV2_URID__unmap, &unmapFeatureData },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    // The list holds addresses of featureStore's elements, so featureStore must not grow after
    // this loop.
    for (auto& feature : featureStore)
        featureList.push_back (&feature);
    // LV2 feature arrays end with a null pointer instead of carrying a count.
    featureList.push_back (nullptr);
}

LilvHost::~LilvHost()
{
    lilv_world_free (lilvWorld);
}

const LilvPlugin* LilvHost::find (const std::string& uri) const
{
    Node node (lilv_new_uri (lilvWorld, uri.c_str()));
    // The plug-in belongs to the world and must not be freed by the caller; an unknown URI gives
    // null.
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), node.node);
}

LV2_URID LilvHost::map (const std::string& uri)
{
    // A URID is the position in the table plus one, since 0 means "no URID" in LV2. The third URI
    // stored has index 2 and URID 3, and a repeated URI finds its old number. Entries must never
    // be removed or reordered, or URIDs already handed out would change meaning.
    const auto it = std::find (uris.begin(), uris.end(), uri);
    if (it != uris.end())
        return (LV2_URID) (it - uris.begin()) + 1;
    uris.push_back (uri);
    return (LV2_URID) uris.size();
}

const char* LilvHost::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
LilvHost::Instance::Instance (LilvHost& hostIn, const LilvPlugin* pluginIn, double sampleRate)
    : host (hostIn), plugin (pluginIn)
{
    // On failure the object stays without ports or buffers. Callers check isValid() before using
    // it; the destructor copes with the null instance.
    instance = lilv_plugin_instantiate (plugin, sampleRate, host.features());
    if (instance == nullptr)
        return;

    auto* world = host.world();
    Node audioClass (lilv_new_uri (world, LV2_CORE__AudioPort));
    Node controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    Node inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    Node outputClass (lilv_new_uri (world, LV2_CORE__OutputPort));
    Node atomClass (lilv_new_uri (world, LV2_ATOM__AtomPort));
    Node enabledDesignation (lilv_new_uri (world, LV2_CORE_PREFIX "enabled"));
    Node latencyDesignation (lilv_new_uri (world, LV2_CORE_PREFIX "latency"));
    Node freeWheelingDesignation (lilv_new_uri (world, LV2_CORE_PREFIX "freeWheeling"));

    // 65536 bytes make 8192 elements of 8 bytes.
    atomIn.assign (atomBufferBytes / sizeof (uint64_t), 0);
    atomOut.assign (atomBufferBytes / sizeof (uint64_t), 0);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once for all ports and indexed by port number, so the addresses connected below stay
    // valid.
    otherControls.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    // A designation the plug-in lacks gives null, which matches no real port in the loop.
    // Designated ports are control ports too, so the loop must compare them before its general
    // control branch.
    const auto* enabledPort = lilv_plugin_get_port_by_designation (plugin, inputClass.node, enabledDesignation.node);
    const auto* latencyPort = lilv_plugin_get_port_by_designation (plugin, outputClass.node, latencyDesignation.node);
    const auto* freeWheelingPort = lilv_plugin_get_port_by_designation (plugin, inputClass.node, freeWheelingDesignation.node);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        void* data = nullptr;

        if (lilv_port_is_a (plugin, port, audioClass.node))
        {
            // Port order decides the channel: the first audio input becomes audioIn[0], which
            // run() fills with the left signal.
            auto& buffers = lilv_port_is_a (plugin, port, inputClass.node) ? audioIn : audioOut;
            buffers.emplace_back ((size_t) bufferLength, 0.0f);
            data = buffers.back().data();
        }
        else if (lilv_port_is_a (plugin, port, atomClass.node))
        {
            data = lilv_port_is_a (plugin, port, inputClass.node) ? atomIn.data() : atomOut.data();
        }
        else if (port == enabledPort)
            data = &enabledValue;
        else if (port == latencyPort)
            data = &latencyValue;
        else if (port == freeWheelingPort)
            data = &freeWheelingValue;
        else if (lilv_port_is_a (plugin, port, controlClass.node))
        {
            // lilv gives NaN for a port without a default, and that must not reach the plug-in as
            // a control value.
            otherControls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            data = &otherControls[i];
        }

        lilv_instance_connect_port (instance, i, data);
    }

    // The audio buffers must not move once connected.
    audioIn.shrink_to_fit();
    // Growing or shrinking the outer vector moves the inner vector objects but not their heap
    // storage, so the connected pointers hold.
    audioOut.shrink_to_fit();
    activate();
}

LilvHost::Instance::~Instance()
{
    if (instance != nullptr)
    {
        // LV2 wants an active instance deactivated before it is freed; the call does nothing if
        // that has already happened.
        deactivate();
        lilv_instance_free (instance);
    }
}

void LilvHost::Instance::deactivate()
{
    if (active)
        lilv_instance_deactivate (instance);
    active = false;
}

void LilvHost::Instance::activate()
{
    // The flag keeps activate and deactivate calls strictly paired, however often a caller repeats
    // one.
    if (! active)
        lilv_instance_activate (instance);
    active = true;
}

void LilvHost::Instance::beginInput()
{
    // Later messages before the same run() append to the sequence already open.
    if (inputStarted)
        return;
    // Initialising the forge also clears its buffer, so the buffer must be set afterwards. The
    // sequence head stays open until run() pops it.
    lv2_atom_forge_init (&forge, &host.mapFeatureData);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomBufferBytes);
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    inputStarted = true;
}

// Leaves the object open just after the value key: the caller must write exactly one atom and then
// pop objectFrame. Without that pop, the next message would count as part of this object.
void LilvHost::Instance::forgePatchSet (const std::string& propertyUri)
{
    beginInput();
    // Time 0 puts the message at the first frame of the next block.
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &objectFrame, 0, host.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, host.map (propertyUri));
    lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
}

void LilvHost::Instance::setFloat (const std::string& propertyUri, float value)
{
    forgePatchSet (propertyUri);
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &objectFrame);
}

void LilvHost::Instance::setInt (const std::string& propertyUri, int value)
{
    forgePatchSet (propertyUri);
    lv2_atom_forge_int (&forge, value);
    lv2_atom_forge_pop (&forge, &objectFrame);
}

void LilvHost::Instance::setBool (const std::string& propertyUri, bool value)
{
    forgePatchSet (propertyUri);
    lv2_atom_forge_bool (&forge, value);
    lv2_atom_forge_pop (&forge, &objectFrame);
}

void LilvHost::Instance::requestValues()
{
    beginInput();
    lv2_atom_forge_frame_time (&forge, 0);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, host.map (LV2_PATCH__Get));
    lv2_atom_forge_pop (&forge, &frame);
}

std::vector<float> LilvHost::Instance::run (const std::vector<float>& left, const std::vector<float>& right)
{
    // Even without messages a fresh, empty sequence is needed, or the plug-in would read the
    // previous block's messages again.
    beginInput();
    lv2_atom_forge_pop (&forge, &sequenceFrame);
    inputStarted = false;

    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // Before the run, the atom's size tells the plug-in how much room follows the header: 65536 -
    // 8 = 65528 bytes. The plug-in writes its own size over it, so this is set again for each
    // block.
    out->atom.type = 0;
    out->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

    // The shortest of the three wins: 256 left and 200 right samples run 200 frames and return 400
    // values. Input beyond bufferLength (12288) is dropped. The plug-in needs at least two audio
    // inputs and two outputs.
    const auto numSamples = std::min ({ left.size(), right.size(), (size_t) bufferLength });
    std::copy_n (left.begin(), numSamples, audioIn[0].begin());
    std::copy_n (right.begin(), numSamples, audioIn[1].begin());
    lilv_instance_run (instance, (uint32_t) numSamples);
    readOutput();

    std::vector<float> result (audioOut[0].begin(), audioOut[0].begin() + (long) numSamples);
    result.insert (result.end(), audioOut[1].begin(), audioOut[1].begin() + (long) numSamples);
    return result;
}

void LilvHost::Instance::readOutput()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
    const auto objectType = host.map (LV2_ATOM__Object);
    const auto patchSet = host.map (LV2_PATCH__Set);

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != objectType)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != patchSet)
            continue;

        // The lookup fills a pointer only where it finds the key, so both must start as null for a
        // missing key to show. The final 0 ends the list of keys.
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, host.map (LV2_PATCH__property), &property, host.map (LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr || property->type != host.map (LV2_ATOM__URID))
            continue;

        const std::string type = host.unmap (value->type);
        double number = 0.0;
        if (value->type == host.map (LV2_ATOM__Float))
            number = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        else if (value->type == host.map (LV2_ATOM__Int))
            number = reinterpret_cast<const LV2_Atom_Int*> (value)->body;
        else if (value->type == host.map (LV2_ATOM__Bool))
            number = reinterpret_cast<const LV2_Atom_Bool*> (value)->body != 0 ? 1.0 : 0.0;
        else
            continue;

        // Reports build up over several blocks, and a newer value replaces the older one under the
        // same URI.
        reports[host.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = { number, type };
    }
}

std::map<std::string, LilvHost::PatchValue> LilvHost::Instance::takeReports()
{
    return std::exchange (reports, {});
}

// lilv calls this while saving, once for each control input it stores. Other symbols get null and
// size 0, so their values stay out of the state.
const void* LilvHost::Instance::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& me = *static_cast<Instance*> (self);
    *size = sizeof (float);
    *type = me.host.map (LV2_ATOM__Float);
    if (std::strcmp (symbol, "enabled") == 0)
        return &me.enabledValue;
    if (std::strcmp (symbol, "freeWheeling") == 0)
        return &me.freeWheelingValue;
    *size = 0;
    return nullptr;
}

void LilvHost::Instance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& me = *static_cast<Instance*> (self);
    // Checked first, because the copy below reads exactly one float. A stored freeWheeling value
    // is ignored, so the port keeps what setFreeWheeling() gave it.
    if (size != sizeof (float) || type != me.host.map (LV2_ATOM__Float))
        return;
    if (std::strcmp (symbol, "enabled") == 0)
        std::memcpy (&me.enabledValue, value, sizeof (float));
}

std::string LilvHost::Instance::saveState()
{
    auto* state = lilv_state_new_from_instance (plugin, instance, &host.mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                                portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features());
    if (state == nullptr)
        return {};
    char* text = lilv_state_to_string (host.world(), &host.mapFeatureData, &host.unmapFeatureData, state,
                                       "urn:velmorant:test:state", nullptr);
    // A std::string must not be built from null, so failed serialisation becomes an empty text, as
    // a failed save does above.
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool LilvHost::Instance::restoreState (const std::string& turtle)
{
    auto* state = lilv_state_new_from_string (host.world(), &host.mapFeatureData, turtle.c_str());
    if (state == nullptr)
        return false;
    // This call returns nothing, so true from this method means the text was parsed, not that the
    // plug-in accepted each value.
    lilv_state_restore (state, instance, setPortValue, this, 0, host.features());
    lilv_state_free (state);
    return true;
}

bool LilvHost::Instance::restorePreset (const std::string& presetUri)
{
    Node preset (lilv_new_uri (host.world(), presetUri.c_str()));
    // A bundle's manifest may just point to the file holding the preset, so its data must be
    // loaded into the world before the state can be built from it.
    lilv_world_load_resource (host.world(), preset.node);
    auto* state = lilv_state_new_from_world (host.world(), &host.mapFeatureData, preset.node);
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, setPortValue, this, 0, host.features());
    lilv_state_free (state);
    return true;
}
