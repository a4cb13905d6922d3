#pragma once

#include "FuzzBoxView.h"

#include <juce_audio_processors/juce_audio_processors.h>

class FuzzBoxProcessor;

// The plug-in's window. Holds the main view and scales it as a whole to the
// window size, which keeps the view's aspect ratio between 0.6 and 2 times its
// natural size. The user's scale is remembered as "uiScale" in the plug-in state.
class FuzzBoxEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit FuzzBoxEditor (FuzzBoxProcessor& processor);
    ~FuzzBoxEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Ends the settling period 700 ms after the editor last sized the window itself.
    void timerCallback() override;

    // Sizes the window to the view's natural size at the remembered scale, limited
    // to the screen under the mouse, and sets the resize limits and aspect ratio.
    void fitToView();

    float getScale() const noexcept { return scale; }
    bool isSettling() const noexcept { return fitting; }

    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 2.0f;
    static constexpr int settlingMs = 700;

    FuzzBoxProcessor& processor;
    FuzzBoxView view;

private:
    float scale = 1.0f;
    int lastHeight = 0;
    bool fitting = false;

    // Shows the tooltips the view's controls carry. It lives inside the view, so it
    // scales with it, and is drawn and placed by the view's look and feel.
    juce::TooltipWindow tooltipWindow { &view };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzBoxEditor)
};
