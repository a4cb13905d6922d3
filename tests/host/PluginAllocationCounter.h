#pragma once

#include <string>

// Counts heap allocations made by code inside one loaded plug-in binary, on the thread that
// arms the counter. The test executable that links this replaces malloc, calloc, realloc,
// aligned allocation and operator new, so that the plug-in's calls land here.
namespace PluginAllocationCounter
{
    // Finds the loaded binary whose file name ends with the given name and watches its code.
    // False when no such binary is loaded.
    bool watch (const std::string& binaryFileName);

    // Counts on this thread while an Armed object lives.
    struct Armed
    {
        Armed();
        ~Armed();
        Armed (const Armed&) = delete;
        Armed& operator= (const Armed&) = delete;
    };

    // Allocations called directly from the watched binary's code while armed.
    int fromPlugin();

    // Every allocation on the armed thread while armed, wherever it came from.
    int total();

    void reset();
}
