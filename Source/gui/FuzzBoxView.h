#pragma once

#include "CleanLookAndFeel.h"
#include "UiTypeface.h"
#include "components/BypassButton.h"
#include "components/EqPanel.h"
#include "components/EqSwitch.h"
#include "components/Knob.h"
#include "components/LevelMeter.h"
#include "components/LogoButton.h"
#include "components/ModeSwitch.h"
#include "components/PlainLink.h"
#include "components/ResetButton.h"
#include "components/SideTab.h"

#include <functional>
#include <memory>
#include <vector>

class FuzzBoxProcessor;

// Everything the editor shows, laid out at a fixed natural size: 576 high and
// 548 wide plus 240 for each open equaliser panel. The editor scales it to the
// window. Besides creating and binding the controls it fades the effect's
// controls while bypassed, shows the gate's release and floor knobs only while
// the gate is on, opens and closes the EQ panels, resets every parameter (with
// 5 seconds to undo), feeds the meters every 33 ms, and offers the factory presets and
// the oversampling quality on a right-click on its background, with a small marker
// while High is on.
class FuzzBoxView : public juce::Component,
                    public juce::Timer
{
public:
    explicit FuzzBoxView (FuzzBoxProcessor& processor);
    ~FuzzBoxView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // A right-click on the background opens the context menu.
    void mouseDown (const juce::MouseEvent& event) override;

    // The background's context menu: the factory presets' submenu, then the quality menu's items.
    juce::PopupMenu createContextMenu();

    // The quality menu, as the right-click shows it; the view repaints its marker
    // after a choice.
    juce::PopupMenu createQualityMenu();

    // Where the marker shows that High is on, in the view's natural coordinates.
    juce::Rectangle<int> qualityMarkerBounds() const;

    // Every 33 ms: feeds the meters and ends the undo period after 5 seconds.
    void timerCallback() override;

    // Brings the faded state and the EQ on/off indications up to date.
    void showBypassState();

    // Opens or closes the input panel (true) or the output panel (false) and remembers it in the state.
    void togglePanel (bool input);

    // Applies the open states to tabs and panels and sets the natural size.
    void updateSize();

    // Called after every change of the natural size; the editor refits its window.
    std::function<void()> onSizeChange;

    static constexpr int naturalHeight = 576;
    static constexpr int mainWidth = 548;
    static constexpr int panelWidth = 240;
    static constexpr juce::uint32 undoPeriodMs = 5000;

    // The controls are public so that the editor's tests and pictures can reach them.
    FuzzBoxProcessor& processor;
    // Keeps the editor's typeface loaded while the view exists.
    juce::SharedResourcePointer<UiTypeface> typeface;
    CleanLookAndFeel lookAndFeel;
    LogoButton logo;
    PlainLink donateLink;
    bool donateShown = false;
    Knob fuzzKnob, toneKnob, gateKnob, volumeKnob, mixKnob, releaseKnob, floorKnob;
    juce::ToggleButton autoGainButton { "AUTO GAIN" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> autoGainAttachment;
    ModeSwitch modeSwitch;
    ResetButton resetButton;
    juce::uint32 resetTime = 0;
    std::vector<float> undoValues;
    BypassButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    SideTab inputTab { "INPUT EQ", false };
    SideTab outputTab { "OUTPUT EQ", true };
    EqSwitch inputEqSwitch { "Input EQ on" };
    EqSwitch outputEqSwitch { "Output EQ on" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> inputEqAttachment, outputEqAttachment;
    LevelMeter inputMeter { "IN" };
    LevelMeter outputMeter { "OUT" };
    EqPanel inputEqPanel;
    EqPanel outputEqPanel;
    bool inputEqOpen = false;
    bool outputEqOpen = false;
    juce::String shownQualityMarker;

private:
    void applyGateVisibility();
    void placeLogoAndLink();
    void resetOrUndo();
    int mainAreaLeft() const;
    void paintConnector (juce::Graphics& g, const juce::Slider& target, juce::Colour colour) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzBoxView)
};
