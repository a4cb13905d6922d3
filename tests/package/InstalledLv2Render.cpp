// velmorant-installed-lv2-render FOLDER OUT.raw: finds the plug-in by its URI with lilv, with
// FOLDER first on the LV2 search path, checks that the bundle found is the one in FOLDER, sets
// parameters away from their defaults with patch messages, renders a fixed test signal and
// writes the output as raw 32-bit floats, left channel then right. The package test runs it on
// the build tree's and on the installed LV2 folder and compares the files.

#include "lv2host/LilvHost.h"
#include "package/PackageSignal.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
int fail (const std::string& message)
{
    std::cerr << "velmorant-installed-lv2-render: " << message << std::endl;
    return 1;
}

std::string property (const char* id) { return std::string (VELMORANT_LV2_URI) + ":" + id; }

int run (const std::string& folder, const std::string& output)
{
    LilvHost host (folder);
    const auto* plugin = host.find (VELMORANT_LV2_URI);
    if (plugin == nullptr)
        return fail (std::string ("no plug-in ") + VELMORANT_LV2_URI + " on the search path");

    char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    lilv_free (bundlePath);
    if (bundle.rfind (folder + "/", 0) != 0)
        return fail ("the plug-in was found in " + bundle + ", not in " + folder);

    LilvHost::Instance instance (host, plugin, PackageSignal::sampleRate);
    if (! instance.isValid())
        return fail ("the plug-in cannot be instantiated from " + bundle);

    instance.setInt (property ("mode"), 1);
    instance.setFloat (property ("fuzz"), 0.8f);
    instance.setFloat (property ("tone"), 0.35f);
    instance.setFloat (property ("gate"), -60.0f);
    instance.setFloat (property ("mix"), 0.85f);
    instance.setFloat (property ("inLowGain"), 3.0f);
    instance.setFloat (property ("outHighGain"), -3.0f);

    const std::vector<float> in[] = { PackageSignal::channel (0), PackageSignal::channel (1) };
    std::vector<float> out[2];
    for (int start = 0; start < PackageSignal::numSamples; start += PackageSignal::blockSize)
    {
        const auto from = (std::ptrdiff_t) start, to = from + PackageSignal::blockSize;
        const auto block = instance.run ({ in[0].begin() + from, in[0].begin() + to }, { in[1].begin() + from, in[1].begin() + to });
        out[0].insert (out[0].end(), block.begin(), block.begin() + PackageSignal::blockSize);
        out[1].insert (out[1].end(), block.begin() + PackageSignal::blockSize, block.end());
    }

    // A render that passes the input through, or is silent, has not run the plug-in's sound.
    double sum = 0.0;
    for (auto s : out[0])
        sum += (double) s * s;
    const auto level = std::sqrt (sum / (double) out[0].size());
    if (level < 0.01)
        return fail ("the output is silent (RMS " + std::to_string (level) + ")");
    if (out[0] == in[0])
        return fail ("the output is the input");

    auto* file = std::fopen (output.c_str(), "wb");
    if (file == nullptr)
        return fail ("cannot write " + output);
    bool written = true;
    for (const auto& channel : out)
        written = written && std::fwrite (channel.data(), sizeof (float), channel.size(), file) == channel.size();
    written = (std::fclose (file) == 0) && written;
    return written ? 0 : fail ("cannot write " + output);
}
}

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: velmorant-installed-lv2-render FOLDER OUT.raw");
    return run (argv[1], argv[2]);
}
