#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// Narrow vertical peak meter: one bar per channel on a -60 ... +6 dB scale,
// instant rise, 24 dB/s fall, a 1.5 s peak hold shown as a marker and a number,
// and a clip light that stays lit until the meter is clicked.
class LevelMeter : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    explicit LevelMeter (const juce::String& name);
    ~LevelMeter() override;

    // Message thread, every 33 ms: takes the two peaks the audio thread raised
    // (exchanging them with 0), advances the ballistics and repaints.
    void update (std::atomic<float>* peaks, int channelCount);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getNumChannels() const noexcept { return numChannels; }
    float getLevelDb (int channel) const noexcept { return levelDb[channel]; }
    float getHoldDb (int channel) const noexcept { return holdDb[channel]; }
    bool isClipped() const noexcept { return clipped; }

    // The text under the bars for a held level in dB.
    static juce::String holdText (float holdLevelDb);

    // Proportion of the bar height for a level in dB: -60 at 0, +6 at 1.
    static float proportionOf (float levelDecibels);

private:
    juce::String name;
    int numChannels = 2;
    float levelDb[2] { -100.0f, -100.0f };
    float holdDb[2] { -100.0f, -100.0f };
    float holdSeconds[2] { 0.0f, 0.0f };
    bool clipped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
