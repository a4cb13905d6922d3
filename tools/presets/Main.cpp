// velmorant-presets: writes the factory presets' host files from the compiled-in table,
// each carrying the state block the processor itself saves with the preset applied:
//   <folder>/LV2/Velmorant Fuzz Presets.lv2/   manifest.ttl and presets.ttl
//   <folder>/VST3 Presets/                     one .vstpreset per preset

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
constexpr int failure = 1;

const juce::String pluginUri (JucePlugin_LV2URI);

// JUCE's LV2 wrapper stores and reads the whole state block, base64-encoded, as a string
// under this key.
const juce::String stateKey = pluginUri + ":StateString";

const juce::String lv2BundleName ("Velmorant Fuzz Presets.lv2");
const juce::String vst3FolderName ("VST3 Presets");

int fail (const juce::String& message)
{
    std::cerr << "velmorant-presets: " << message << std::endl;
    return failure;
}

// "Sixties Lead" -> "sixties-lead": the last part of the preset's IRI.
juce::String slug (const juce::String& name)
{
    return name.toLowerCase().removeCharacters ("'").replaceCharacter (' ', '-');
}

juce::String presetUri (const FactoryPreset& preset)
{
    return pluginUri + "/presets/" + slug (preset.name);
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

const char* const turtlePrefixes =
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

// The manifest names every preset, the plug-in it applies to and the file with the rest,
// as hosts read a presets bundle; presets.ttl holds the labels, comments and states.
juce::Result writeLv2Bundle (const std::vector<FactoryPreset>& presets, const juce::File& bundle)
{
    juce::String manifest (turtlePrefixes), data (turtlePrefixes);

    for (const auto& preset : presets)
    {
        const auto subject = "<" + presetUri (preset) + ">";
        manifest << subject << "\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n\n";

        data << subject << "\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << turtleString (preset.name) << " ;\n"
             << "\trdfs:comment " << turtleString (preset.description) << " ;\n"
             << "\tstate:state [\n"
             << "\t\t<" << stateKey << "> " << turtleString (FactoryPresets::stateBlock (preset).toBase64Encoding()) << "\n"
             << "\t] .\n\n";
    }

    if (! bundle.createDirectory()
        || ! bundle.getChildFile ("manifest.ttl").replaceWithText (manifest, false, false, "\n")
        || ! bundle.getChildFile ("presets.ttl").replaceWithText (data, false, false, "\n"))
        return juce::Result::fail ("cannot write " + bundle.getFullPathName());

    return juce::Result::ok();
}

// The component's class id as JUCE's VST3 wrapper declares it (DECLARE_CLASS_IID of the
// component: two fixed words, then the maker's and the plug-in's codes), written as the
// VST3 SDK writes an id into a preset file: the sixteen bytes in hexadecimal.
juce::String vst3ClassId()
{
    juce::String id;
    for (const auto word : { (juce::uint32) 0xABCDEF01, (juce::uint32) 0x9182FAEB,
                             (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode })
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

// The component state as JUCE's VST3 wrapper writes it: the processor's block, then the
// wrapper's private section, which is empty for a plug-in with its own bypass parameter
// (its size 0 after a zero word, then the section's name).
juce::MemoryBlock componentState (const FactoryPreset& preset)
{
    juce::MemoryOutputStream out;
    out << FactoryPresets::stateBlock (preset);
    out.writeInt64 (0);
    out.writeInt64 (0);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// A .vstpreset as the VST3 SDK's PresetFile writes one: "VST3", version 1, the class id,
// the offset of the chunk list; the component state chunk; the chunk list with its one
// entry. Numbers little-endian.
juce::MemoryBlock vstPreset (const FactoryPreset& preset)
{
    const auto component = componentState (preset);
    const auto classId = vst3ClassId();
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) component.getSize());
    out << component;
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) component.getSize());
    return out.getMemoryBlock();
}

juce::Result writeVst3Presets (const std::vector<FactoryPreset>& presets, const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create " + folder.getFullPathName());

    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (preset.name + ".vstpreset");
        const auto data = vstPreset (preset);
        if (! file.replaceWithData (data.getData(), data.getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}

int run (const juce::StringArray& args)
{
    if (args.size() != 1)
        return fail ("usage: velmorant-presets OUTPUT-FOLDER");

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    std::vector<FactoryPreset> presets;

    if (auto read = FactoryPresets::parse (FactoryPresets::compiledTable(), presets); read.failed())
        return fail ("Resources/presets/factory-presets.txt, " + read.getErrorMessage());
    if (presets.empty())
        return fail ("Resources/presets/factory-presets.txt holds no preset");

    {
        FuzzBoxProcessor processor;
        if (auto checked = FactoryPresets::check (presets, processor); checked.failed())
            return fail ("Resources/presets/factory-presets.txt, " + checked.getErrorMessage());
    }

    // Each preset's LV2 address is made from its name: two names must not make one address.
    juce::StringArray uris;
    for (const auto& preset : presets)
        if (! uris.addIfNotAlreadyThere (presetUri (preset)))
            return fail ("presets \"" + preset.name + "\" and another share the address " + presetUri (preset));

    // Everything is written into a fresh folder beside the output first, and takes the
    // place of the old files only once complete.
    const auto staging = output.getSiblingFile (output.getFileName() + ".partial");
    staging.deleteRecursively();

    const auto lv2 = staging.getChildFile ("LV2");
    if (! lv2.createDirectory())
        return fail ("cannot create " + lv2.getFullPathName());

    for (const auto& written : { writeLv2Bundle (presets, lv2.getChildFile (lv2BundleName)),
                                 writeVst3Presets (presets, staging.getChildFile (vst3FolderName)) })
        if (written.failed())
        {
            staging.deleteRecursively();
            return fail (written.getErrorMessage());
        }

    // The old files step aside until the new ones are in place, and come back if they cannot be.
    const auto previous = output.getSiblingFile (output.getFileName() + ".previous");
    previous.deleteRecursively();
    if (output.exists() && ! output.moveFileTo (previous))
    {
        staging.deleteRecursively();
        return fail ("cannot replace " + output.getFullPathName());
    }
    if (! staging.moveFileTo (output))
    {
        staging.deleteRecursively();
        previous.moveFileTo (output);
        return fail ("cannot move the presets to " + output.getFullPathName());
    }
    previous.deleteRecursively();

    std::cout << "velmorant-presets: " << presets.size() << " presets in " << output.getFullPathName() << std::endl;
    return 0;
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
