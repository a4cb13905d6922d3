#pragma once

// The automatic gain: keeps the fuzzed and toned signal as loud as the clean input.
// Fed once per base-rate sample by the processing chain; gives the wet gain G and
// the mix correction k. For now it leaves the wet signal as it is (G = 1, k = 0).
class AutoGain
{
public:
    // The fixed fuzz settings at which the loudness model is calibrated.
    static constexpr float knots[6] { 0.0f, 0.1f, 0.22f, 0.4f, 0.65f, 1.0f };

    // What the chain knows about one base-rate sample.
    struct SampleInput
    {
        float cleanInput = 0.0f;        // mono input before the input equaliser
        float eqInput = 0.0f;           // mono input after the input equaliser
        float eqAmount = 0.0f;          // the input equaliser's on/off amount
        float fuzzInput = 0.0f;         // mono signal entering the fuzz circuits
        bool inputEqActive = false;     // the input equaliser changes the signal
        const float* dry = nullptr;     // delayed dry sample per channel
        const float* wet = nullptr;     // fuzzed and toned sample per channel
        int numChannels = 0;
        float fuzz = 0.0f;              // smoothed "fuzz" setting
        float lowGain = 0.0f;           // tone control branch gains
        float highGain = 0.0f;
        int mode = 0;                   // fuzz type in use
        float mix = 0.0f;               // smoothed "mix"
        float volume = 1.0f;            // smoothed volume gain, linear
        bool enabled = false;           // "autogain" switch for this chunk
    };

    struct SampleOutput
    {
        float gain = 1.0f;              // G, applied to the wet signal
        float mixCorrection = 0.0f;     // k
    };

    // Restarts the analysis for a sample rate; called from prepareToPlay.
    void reset (double sampleRate) noexcept;

    // The input equaliser's settings were edited (at most once per chunk).
    void inputEqEdited (bool inputEqOn) noexcept;

    SampleOutput processSample (const SampleInput& input) noexcept;
};
