#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// A parameter's current value as the audio thread reads it, from the std::atomic<float>
// that the parameter state keeps for it. JUCE's parameters store whatever a host hands
// them, NaN included (an infinity is limited to the range end, but NaN passes every
// limit). A reading that is not a finite number is passed over and the last finite one
// stands in for it, so such a value never reaches the signal chain, and nothing of it
// remains once the host sends a good value again.
//
// It reads like the atomic pointer it stands for: value->load(). It remembers, so only
// one thread may read it at a time: the audio thread, or prepareToPlay, which never runs
// alongside it.
class FiniteParameterValue
{
public:
    FiniteParameterValue() = default;

    // Message thread, once: the atomic to read, which must exist.
    FiniteParameterValue& operator= (std::atomic<float>* newSource) noexcept
    {
        source = newSource;
        load();
        return *this;
    }

    float load() const noexcept
    {
        const auto value = source->load (std::memory_order_relaxed);

        if (isFinite (value))
            lastFinite = value;

        return lastFinite;
    }

    const FiniteParameterValue* operator->() const noexcept { return this; }

    // For any other thread (the editor's): the value if it is finite, otherwise
    // `otherwise`; it remembers nothing, so it never disturbs the reading thread.
    float peek (float otherwise) const noexcept
    {
        const auto value = source->load (std::memory_order_relaxed);
        return isFinite (value) ? value : otherwise;
    }

private:
    // Tested on the bits, so that no floating-point optimisation can take the test away.
    static bool isFinite (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return (bits & exponentBits) != exponentBits;
    }

    static constexpr std::uint32_t exponentBits = 0x7f800000u;

    std::atomic<float>* source = nullptr;
    mutable float lastFinite = 0.0f;
};
