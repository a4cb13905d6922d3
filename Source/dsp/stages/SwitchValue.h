#pragma once

// On/off parameters ("bypass", "autogain", the equalisers' switches) hold 0 or 1;
// the audio path reads a value above one half as on.
namespace SwitchValue
{
    inline constexpr float onAbove = 0.5f;

    inline constexpr bool isOn (float value) noexcept { return value > onAbove; }
}
