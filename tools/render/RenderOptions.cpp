/*
 * Turns the command line into a RenderOptions, or into a one-line failure message, and holds the
 * help text. The parser walks the arguments once from left to right, writing options into the
 * caller's struct as it meets them and setting other words aside as file names, which it counts at
 * the end. Fields not mentioned keep their defaults, and a failure part way leaves the earlier
 * ones filled in, so the struct is meant for use after success. Checks here concern the form of
 * the text: whether a preset, parameter or file exists is left to the caller.
 */
#include "RenderOptions.h"

namespace
{
    constexpr int maxBlockSize = 65536;

    bool isWholeNumber (const juce::String& text)
    {
        // The empty test is needed because containsOnly is true for an empty string. Signs, spaces
        // and decimal points are refused, so "-1" and "1.5" both fail.
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }
}

juce::String RenderOptions::usage()
{
    return "usage: velmorant-render [options] IN.wav OUT.wav\n"
           "  --set ID=VALUE     set a parameter: a plain number is in the parameter's units\n"
           "                     (fuzz=0.3, gate=-40, inHighFreq=3200, mode=1), other text is read\n"
           "                     as the parameter shows it (\"Off\", \"3.2 kHz\", \"30 %\", \"Silicon\")\n"
           "  --preset NAME      start from a factory preset (see --presets); the --set options\n"
           "                     then adjust it\n"
           "  --state FILE       load a saved state block before --preset and the --set options\n"
           "  --save-state FILE  write the state block after rendering\n"
           "  --block N          host block size (default 512)\n"
           "  --quality Q        oversampling of the fuzz circuits, saved with --save-state:\n"
           "                     standard  4x the sample rate, as in real time by default\n"
           "                     high      the real-time High setting: 16x at 44.1/48 kHz, 8x at 88.2/96\n"
           "                     highest   the offline Highest setting: 32x at 44.1/48 kHz, 16x at 88.2/96\n"
           "                     (default: the loaded state's setting, else standard)\n"
           "  --compensate       drop the reported latency so the output lines up with the input\n"
           "  --params           print the parameter table and exit\n"
           "  --version          print the version and exit\n"
           "  --presets          print the factory presets, a name and a tab and its description\n"
           "                     a line, and exit\n";
}

juce::Result RenderOptions::parse (const juce::StringArray& args, RenderOptions& options)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Captures i by reference: taking a value also moves the loop past it, so the value is not
        // read again as an option or file name. The next argument is taken whatever it looks like,
        // even with a leading dash. arg stays bound to the option itself, which keeps the message
        // right.
        const auto needsValue = [&] (juce::String& target) -> juce::Result
        {
            if (i + 1 >= args.size())
                return juce::Result::fail (arg + " needs a value");
            target = args[++i];
            return juce::Result::ok();
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
        }
        else if (arg == "--version")
        {
            options.showVersion = true;
        }
        else if (arg == "--params")
        {
            options.listParameters = true;
        }
        else if (arg == "--presets")
        {
            options.listPresets = true;
        }
        else if (arg == "--preset")
        {
            // A repeated option overwrites its earlier value, so the last one counts; --set is the
            // exception and collects its values in a list.
            if (auto r = needsValue (options.presetName); r.failed())
                return r;
        }
        else if (arg == "--compensate")
        {
            options.compensate = true;
        }
        else if (arg == "--set")
        {
            juce::String assignment;
            if (auto r = needsValue (assignment); r.failed())
                return r;
            // "=1" and " =1" are refused for lack of an ID. "gate=" passes here, as the value is
            // judged when the assignment is applied.
            if (! assignment.containsChar ('=') || assignment.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return juce::Result::fail ("--set expects ID=VALUE, got \"" + assignment + "\"");
            options.assignments.add (assignment);
        }
        else if (arg == "--state")
        {
            if (auto r = needsValue (options.statePath); r.failed())
                return r;
        }
        else if (arg == "--save-state")
        {
            if (auto r = needsValue (options.saveStatePath); r.failed())
                return r;
        }
        else if (arg == "--block")
        {
            juce::String text;
            if (auto r = needsValue (text); r.failed())
                return r;
            // The length limit catches digit strings too long for an int, which could wrap back
            // into range: 4294967808 is 2^32 + 512 and might read as 512. 65536 passes and 65537
            // does not.
            if (! isWholeNumber (text) || text.getIntValue() < 1 || text.getIntValue() > maxBlockSize || text.length() > 6)
                return juce::Result::fail ("--block expects a whole number from 1 to " + juce::String (maxBlockSize) + ", got \"" + text + "\"");
            options.blockSize = text.getIntValue();
        }
        else if (arg == "--quality")
        {
            juce::String text;
            if (auto r = needsValue (text); r.failed())
                return r;
            // The match is exact, so "High" fails. An empty value fails too, which leaves an empty
            // quality to mean that the option was not given.
            if (text != "standard" && text != "high" && text != "highest")
                return juce::Result::fail ("--quality expects standard, high or highest, got \"" + text + "\"");
            options.quality = text;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            // A lone "-" is not treated as an option and falls through to the file names.
            return juce::Result::fail ("unknown option " + arg);
        }
        else
        {
            positional.add (arg);
        }
    }

    // Tested after the loop, so these requests need no file names, yet an unknown option beside
    // --help still fails. The paths stay empty in this case.
    if (options.showHelp || options.showVersion || options.listParameters || options.listPresets)
        return juce::Result::ok();

    if (positional.size() != 2)
        return juce::Result::fail ("expected IN.wav and OUT.wav (see --help)");

    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return juce::Result::ok();
}
