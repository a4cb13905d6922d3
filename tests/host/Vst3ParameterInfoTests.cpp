/*
 * Loads the built VST3 bundle through its exported entry functions, creates its component and edit
 * controller, and compares the controller's parameter descriptions and value conversions with
 * fixed expectations. The suite's set-up does this once and copies the descriptions into a map
 * keyed by title; the tests then read the map, and ask the live controller for step names and
 * conversions. Entry, creation, initialisation and connection have to happen in that order, and
 * the destructor undoes them. Both tests check the controller pointer before they use it, so a
 * bundle that does not load fails with an assertion.
 */
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cstring>
#include <iterator>
#include <map>
#include <string>

// The built VST3 bundle as a host's own code sees it: the parameter list its edit controller
// gives through the VST3 interfaces (no JUCE on this side), where hosts read whether a
// parameter is a list, a switch or continuous, and the names of a list's entries.
namespace
{
using namespace Steinberg;

const std::string bundle = VELMORANT_VST3_BUNDLE;

// A TUID parameter is an array, so it arrives as a pointer and == would compare addresses. The
// size is taken from the type because sizeof on the argument would give that of a pointer.
bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

// The host-side text of a VST3 string; every name this plug-in gives is ASCII.
std::string toAscii (const Vst::TChar* text)
{
    std::string result;
    // A unit of 0x80 or more becomes '?', so an unexpected character shows up as a mismatch
    // instead of being cut down to some other letter.
    for (; *text != 0; ++text)
        result += *text < 0x80 ? (char) *text : '?';
    return result;
}

// The least a host offers: a name, and no objects of its own to create.
class MinimalHostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Velmorant test host";
        // sizeof counts the closing zero too, so the loop copies 20 units, 19 characters and the
        // terminator, into the 128 of a String128.
        for (size_t i = 0; i < sizeof (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (sameIid (interfaceId, FUnknown_iid) || sameIid (interfaceId, Vst::IHostApplication_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // The count is fixed because this object is a member of Vst3Plugin and is never deleted
    // through a reference; for the same reason queryInterface gives out the pointer without
    // counting it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Loads the bundle's library, creates the audio effect's component and its edit controller,
// and connects the two as a host does.
class Vst3Plugin
{
public:
    // Each failed step returns at once and leaves the later pointers null, which the destructor
    // checks for one by one.
    Vst3Plugin()
    {
        // The library carries the bundle's name without its last five characters, the length of
        // ".vst3": /a/Foo.vst3 gives /a/Foo.vst3/Contents/x86_64-linux/Foo.so. The path must not
        // end in a slash, or the name would come out empty.
        const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
        const auto library = bundle + "/Contents/x86_64-linux/" + name.substr (0, name.size() - 5) + ".so";
        handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;
        // Set only after ModuleEntry has succeeded, so that the destructor calls ModuleExit just
        // when there is an entry to undo.
        entered = true;

        factory = getFactory();
        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            // The first class in the audio effect category is taken and the search ends; classes
            // of other categories are passed over.
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
                break;
            }
        }

        TUID controllerId;
        // The order in this condition matters: the component is checked for null, then
        // initialised, and only then asked for the class ID with which the factory creates its
        // controller.
        if (component == nullptr || component->initialize (&hostApplication) != kResultOk
            || component->getControllerClassId (controllerId) != kResultOk)
            return;

        factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
        if (controller == nullptr || controller->initialize (&hostApplication) != kResultOk)
            return;

        // A successful queryInterface hands over a reference of its own, so these two pointers are
        // released separately in the destructor. If either stays null, the two sides are left
        // unconnected.
        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerConnection));
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            // Each call tells one side about its peer, so a two-way link takes both.
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }

    ~Vst3Plugin()
    {
        // The link is cut while both ends still exist; then the extra references go, then the
        // controller, the component and the factory. ModuleExit comes last, once the objects
        // created from the module have been released.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        for (FUnknown* object : { (FUnknown*) componentConnection, (FUnknown*) controllerConnection })
            if (object != nullptr)
                object->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        // The library stays loaded: the plug-in's own threads may still be winding down.
    }

    Vst::IEditController* editController() const { return controller; }

private:
    // Handed by address to both initialize calls. Members outlive the destructor's body, so it is
    // still there during terminate and release.
    MinimalHostApplication hostApplication;
    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
};

struct Expected
{
    const char* title;
    // One less than the number of values: 0 for a continuous parameter, 1 for an on/off switch, 2
    // for a list of three.
    int32 stepCount;
    bool isList;
    const char* units;
};

// Every parameter as a host sees it: the switches two steps, "Mode" a list of three, every
// other parameter continuous; all automatable.
const Expected parameters[] = {
    { "Fuzz", 0, false, "" }, { "Tone", 0, false, "" }, { "Gate", 0, false, "dB" }, { "Volume", 0, false, "dB" },
    { "Mix", 0, false, "" }, { "Auto Gain", 1, false, "" },
    { "In Low Gain", 0, false, "dB" }, { "In Low Freq", 0, false, "Hz" }, { "In Mid Gain", 0, false, "dB" },
    { "In Mid Freq", 0, false, "Hz" }, { "In High Gain", 0, false, "dB" }, { "In High Freq", 0, false, "Hz" },
    { "In EQ Level", 0, false, "dB" },
    { "Out Low Gain", 0, false, "dB" }, { "Out Low Freq", 0, false, "Hz" }, { "Out Mid Gain", 0, false, "dB" },
    { "Out Mid Freq", 0, false, "Hz" }, { "Out High Gain", 0, false, "dB" }, { "Out High Freq", 0, false, "Hz" },
    { "Out EQ Level", 0, false, "dB" },
    { "Mode", 2, true, "" }, { "Bypass", 1, false, "" }, { "In Mid Q", 0, false, "" }, { "Out Mid Q", 0, false, "" },
    { "In EQ On", 1, false, "" }, { "Out EQ On", 1, false, "" }, { "Gate Release", 0, false, "ms" },
    { "Gate Floor", 0, false, "dB" },
};

class Vst3ParameterInfo : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the suite's first test, so the tests share one loaded
    // plug-in. Without a controller the map stays empty.
    static void SetUpTestSuite()
    {
        plugin = new Vst3Plugin();
        if (auto* controller = plugin->editController())
        {
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                // Two parameters with the same title would leave a single entry, that of the later
                // one.
                if (controller->getParameterInfo (i, info) == kResultOk)
                    infos[toAscii (info.title)] = info;
            }
        }
    }

    static void TearDownTestSuite()
    {
        delete plugin;
        plugin = nullptr;
    }

    static Vst3Plugin* plugin;
    static std::map<std::string, Vst::ParameterInfo> infos;
};

Vst3Plugin* Vst3ParameterInfo::plugin = nullptr;
std::map<std::string, Vst::ParameterInfo> Vst3ParameterInfo::infos;

TEST_F (Vst3ParameterInfo, StepsListsAndFlagsAsTheHostReadsThem)
{
    ASSERT_NE (plugin->editController(), nullptr) << "the bundle's edit controller was not created: " << bundle;
    // Equal sizes, together with the lookup of each title below, mean that the plug-in shows no
    // title that the table lacks.
    EXPECT_EQ (infos.size(), std::size (parameters));

    for (const auto& p : parameters)
    {
        const auto it = infos.find (p.title);
        ASSERT_NE (it, infos.end()) << p.title;
        const auto& info = it->second;
        EXPECT_EQ (info.stepCount, p.stepCount) << p.title;
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsList) != 0, p.isList) << p.title;
        // Checks both directions: "Bypass" must carry the flag and no other parameter may. The
        // std::string makes == compare letters instead of pointers.
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, std::string (p.title) == "Bypass") << p.title;
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0) << p.title;
        EXPECT_EQ (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden), 0) << p.title;
        EXPECT_EQ (toAscii (info.units), p.units) << p.title;
    }
}

// A host builds a list's menu from the text of each step, and counts its entries in plain
// values (0 to the step count); every other parameter's plain value is its normalised one.
TEST_F (Vst3ParameterInfo, ModeStepsAreNamedAndNumbered)
{
    auto* controller = plugin->editController();
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (infos.count ("Mode"), 1u);
    const auto mode = infos["Mode"];

    const char* names[] = { "Germanium", "Silicon", "Tube" };
    // With a step count of 2 the loop visits 0, 1 and 2, which are 0.0, 0.5 and 1.0 normalised.
    // Doubles hold these exactly, so the comparisons can ask for equality.
    for (int32 step = 0; step <= mode.stepCount; ++step)
    {
        const auto normalised = (Vst::ParamValue) step / mode.stepCount;
        Vst::String128 text {};
        ASSERT_EQ (controller->getParamStringByValue (mode.id, normalised, text), kResultOk);
        EXPECT_EQ (toAscii (text), names[step]);
        EXPECT_EQ (controller->normalizedParamToPlain (mode.id, normalised), step);
        EXPECT_EQ (controller->plainParamToNormalized (mode.id, step), normalised);
    }
    // 0.3 falls between two steps: 0.3 * 2 = 0.6 rounds to step 1, whereas cutting off the
    // fraction would give 0.
    EXPECT_EQ (controller->normalizedParamToPlain (mode.id, 0.3), 1.0) << "the plain step is not the one the plug-in rounds to";

    for (const char* title : { "Fuzz", "In Low Freq", "Bypass" })
    {
        // Checked before the [] below, which would add a blank entry for a missing title and then
        // ask about ID 0.
        ASSERT_EQ (infos.count (title), 1u) << title;
        // "In Low Freq" gives back 0.3 and no figure in hertz, and "Bypass" is not rounded to 0 or
        // 1 although its step count is 1.
        EXPECT_EQ (controller->normalizedParamToPlain (infos[title].id, 0.3), 0.3) << title;
        EXPECT_EQ (controller->plainParamToNormalized (infos[title].id, 0.3), 0.3) << title;
    }
}
}
