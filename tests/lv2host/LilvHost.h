#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A minimal LV2 host on lilv, independent of JUCE: it finds a plug-in by URI, reads its
// Turtle, runs it block by block with stereo audio, talks to it with patch messages on its
// control atom port, drives its "enabled" port and saves and restores its state as Turtle text.
class LilvHost
{
public:
    // The search path puts the given bundle folder first, then the system's LV2 folders;
    // the user's own folder (~/.lv2) stays out.
    explicit LilvHost (const std::string& bundleFolder);
    ~LilvHost();

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* find (const std::string& uri) const;

    LV2_URID map (const std::string& uri);
    const char* unmap (LV2_URID urid) const;
    const LV2_Feature* const* features() const { return featureList.data(); }

    // A message the plug-in sent: the property's URI and its value, with the atom type's URI.
    struct PatchValue
    {
        double value;
        std::string type;
    };

    // The longest block the host announces (buf-size:maxBlockLength). run() takes blocks up to
    // three times as long, to play a host at fault.
    static constexpr int maxBlockLength = 4096;
    static constexpr int bufferLength = 3 * maxBlockLength;

    class Instance
    {
    public:
        // Instantiated and activated.
        Instance (LilvHost& host, const LilvPlugin* plugin, double sampleRate);
        ~Instance();

        bool isValid() const { return instance != nullptr; }

        void setEnabled (bool enabled) { enabledValue = enabled ? 1.0f : 0.0f; }
        void setFreeWheeling (bool freeWheeling) { freeWheelingValue = freeWheeling ? 1.0f : 0.0f; }
        void setFloat (const std::string& propertyUri, float value);
        void setInt (const std::string& propertyUri, int value);
        void setBool (const std::string& propertyUri, bool value);
        void requestValues(); // patch:Get

        void deactivate();
        void activate();

        // Runs one block with the given stereo input, of any length up to bufferLength;
        // returns the output, left then right.
        std::vector<float> run (const std::vector<float>& left, const std::vector<float>& right);

        // Every patch:Set the plug-in has sent since the last call, the latest value per property.
        std::map<std::string, PatchValue> takeReports();

        int latency() const { return (int) latencyValue; }

        std::string saveState();
        bool restoreState (const std::string& turtle);
        // Restores a preset the world knows (pset:Preset), as a host's preset menu does.
        bool restorePreset (const std::string& presetUri);

    private:
        void beginInput();
        void forgePatchSet (const std::string& propertyUri);
        void readOutput();

        static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
        static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

        LilvHost& host;
        const LilvPlugin* plugin;
        LilvInstance* instance = nullptr;
        bool active = false;

        std::vector<std::vector<float>> audioIn, audioOut;
        std::vector<uint64_t> atomIn, atomOut; // 8-byte aligned atom buffers
        LV2_Atom_Forge forge {};
        LV2_Atom_Forge_Frame sequenceFrame {}, objectFrame {};
        bool inputStarted = false;

        float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
        std::vector<float> otherControls;
        std::map<std::string, PatchValue> reports;
    };

private:
    LilvWorld* lilvWorld = nullptr;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};
    int32_t maxBlockLengthOption = maxBlockLength, minBlockLengthOption = 1;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> featureList;
};
