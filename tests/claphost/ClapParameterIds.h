#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <string>

// The CLAP id of a parameter, written out here as the tests expect it: the 32-bit hash of its
// string id, 31 times the hash so far plus each character. It depends on nothing else, not on
// the parameter's place in the list.
inline clap_id hashOfStringId (const std::string& id)
{
    uint32_t hash = 0;
    for (const char c : id)
        hash = 31u * hash + (unsigned char) c;
    return hash;
}
