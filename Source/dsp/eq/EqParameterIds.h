#pragma once

// An equaliser's parameters are its side's prefix ("in", "out") followed by one
// of these suffixes: "inLowGain", "outEqOn".
namespace EqParamIds
{
    inline constexpr const char* lowGain = "LowGain";
    inline constexpr const char* lowFreq = "LowFreq";
    inline constexpr const char* midGain = "MidGain";
    inline constexpr const char* midFreq = "MidFreq";
    inline constexpr const char* highGain = "HighGain";
    inline constexpr const char* highFreq = "HighFreq";
    inline constexpr const char* level = "Level";
    inline constexpr const char* midQ = "MidQ";
    inline constexpr const char* eqOn = "EqOn";
}
