/*
 * Writes planar float channels out as an interleaved WAV file, and turns such a file back into
 * planar channels. The writer emits one fixed header followed by the samples, while the reader
 * walks the chunks and so accepts others around the format and data. Both copy numbers in the
 * machine's own byte order, which matches the format on little-endian hosts.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// 32-bit float WAV files for the CLAP host tests, which compare with the render tool's files
// without JUCE on this side. Channels are planar.
namespace WavFile
{
using Channels = std::vector<std::vector<float>>;

inline void put32 (std::ofstream& out, uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); }
inline void put16 (std::ofstream& out, uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); }

// Needs at least one channel, and the first one's length sets the frame count for all. A failed
// open or write leaves the stream in a failed state, so the result is false.
inline bool write (const std::string& path, const Channels& channels, uint32_t sampleRate)
{
    std::ofstream out (path, std::ios::binary);
    const auto numChannels = (uint16_t) channels.size();
    const auto frames = (uint32_t) channels[0].size();
    const uint32_t dataBytes = frames * numChannels * 4;
    out.write ("RIFF", 4);
    // 36 is "WAVE" (4), the whole format chunk (8 + 16) and the data chunk's header (8).
    put32 (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    put16 (out, 3); // IEEE float
    put16 (out, numChannels);
    put32 (out, sampleRate);
    put32 (out, sampleRate * numChannels * 4);
    put16 (out, (uint16_t) (numChannels * 4));
    put16 (out, 32);
    out.write ("data", 4);
    put32 (out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.write (reinterpret_cast<const char*> (&channel[i]), 4);
    return out.good();
}

// Reads a 32-bit float file (plain or extensible format); empty on anything else.
inline Channels read (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto u32 = [&bytes] (size_t at) { uint32_t v; std::memcpy (&v, bytes.data() + at, 4); return v; };
    auto u16 = [&bytes] (size_t at) { uint16_t v; std::memcpy (&v, bytes.data() + at, 2); return v; };
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return {};

    uint16_t numChannels = 0, bits = 0, tag = 0;
    // Starts past the 12-byte RIFF header; unknown chunks are skipped.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = u32 (at + 4);
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0)
        {
            tag = u16 (at + 8);
            numChannels = u16 (at + 10);
            bits = u16 (at + 22);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            // The format chunk must come before the data, since the zero initial values fail this
            // check.
            if ((tag != 3 && tag != 0xfffe) || bits != 32 || numChannels == 0 || at + 8 + size > bytes.size())
                return {};
            // Rounds down: 20 bytes of stereo give 2 frames.
            const auto frames = size / (4u * numChannels);
            Channels channels (numChannels, std::vector<float> (frames));
            for (uint32_t i = 0; i < frames; ++i)
                for (uint16_t ch = 0; ch < numChannels; ++ch)
                    std::memcpy (&channels[ch][i], bytes.data() + at + 8 + (i * numChannels + ch) * 4, 4);
            return channels;
        }
        // Chunks are padded to even length: size 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}
}
