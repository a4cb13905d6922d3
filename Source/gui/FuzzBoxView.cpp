/*
 * Builds the editor's main surface, binds its controls to the processor's parameters and keeps
 * what it shows in step with them. Two open flags, one for each equaliser panel, decide the view's
 * width, and positions in the main area are counted from mainAreaLeft(), so opening the left panel
 * shifts the whole area right. State reaches the view in two ways: button and slider callbacks
 * lead to showBypassState() or applyGateVisibility(), while a timer polls what has no callback
 * here, namely the meters, the quality marker and the undo deadline. The constructor calls these
 * same methods once, so that the first paint already shows the current state.
 */
#include "FuzzBoxView.h"

#include "GuiConstants.h"
#include "PresetMenu.h"
#include "QualityMenu.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // About 30 updates a second; the undo deadline and the quality marker are checked at this pace
    // too.
    constexpr int meterPeriodMs = 33;
    constexpr int tabWidth = 34;
    constexpr int meterTopGap = 250;
    constexpr int meterBottomGap = 10;
    constexpr int eqSwitchY = 37;
    constexpr int eqSwitchHeight = 34;
    // The gate slider's value must lie above this for the gate to count as on; the margin over a
    // whole -96 lets a value that rounding has moved slightly still count as off.
    constexpr float gateOffAtOrBelow = -95.99f;
    constexpr float fadedAlpha = 0.42f;
    constexpr juce::uint8 connectorAlpha = 0x80;
    // The connector alpha scaled like the faded controls: 0x80 is 128, and 128 x 0.42 is about 54,
    // or 0x36. Change it along with fadedAlpha.
    constexpr juce::uint8 fadedConnectorAlpha = 0x36;
    constexpr float connectorGap = 3.0f;

    // Keys under which the processor keeps the panels' open state, written by togglePanel() and
    // read in the constructor. A key not found reads as closed.
    const char* const inputEqOpenProperty = "inputEqOpen";
    const char* const outputEqOpenProperty = "outputEqOpen";

    namespace Tooltips
    {
        const char* const gate = "Noise gate threshold. Left = Off, right (0 dB) = closed. Set it just above the noise the IN meter shows when you are not playing.";
        const char* const release = "Gate release: how fast it closes after you stop playing.";
        const char* const floor = "Gate floor: how far the gate turns down when closed. Left = silence.";
        const char* const autoGain = "Keeps the fuzz as loud as the clean signal. Volume and the Output EQ still change the level.";
        const char* const reset = "Reset all knobs, switches and EQs to their defaults. Click again within 5 seconds to undo.";
        const char* const bypass = "Effect on/off";
        const char* const inputEq = "Input EQ on/off. Your settings are kept.";
        const char* const outputEq = "Output EQ on/off. Your settings are kept.";
        const char* const inputMeter = "Input level (peak). Ticks at 0, -12, -24, -48 dB. Click to clear the clip light.";
        const char* const outputMeter = "Output level (peak). Ticks at 0, -12, -24, -48 dB. Click to clear the clip light.";
    }

    void setKnobBounds (Knob& knob, juce::Rectangle<int> slider, juce::Rectangle<int> valueBox, juce::Rectangle<int> caption)
    {
        knob.slider.setBounds (slider);
        knob.valueBox.setBounds (valueBox);
        knob.label.setBounds (caption);
    }

    void setKnobAlpha (Knob& knob, float alpha)
    {
        knob.slider.setAlpha (alpha);
        knob.valueBox.setAlpha (alpha);
        knob.label.setAlpha (alpha);
    }
}

// The mode parameter is dereferenced here, and getParameter() returns null for an unknown id, so
// the processor's layout must contain ParamIds::mode before a view is built.
FuzzBoxView::FuzzBoxView (FuzzBoxProcessor& processorToUse)
    : processor (processorToUse),
      modeSwitch (*processorToUse.apvts.getParameter (ParamIds::mode)),
      inputEqPanel (processorToUse.apvts, ParamIds::inPrefix, "INPUT EQ", "before the fuzz", lookAndFeel),
      outputEqPanel (processorToUse.apvts, ParamIds::outPrefix, "OUTPUT EQ", "after the fuzz", lookAndFeel)
{
    auto& state = processor.apvts;

    // The link takes room from the logo, so each click places both anew.
    logo.onClick = [this]
    {
        donateShown = ! donateShown;
        placeLogoAndLink();
    };
    addAndMakeVisible (logo);

    auto linkFont = uiFont (18.0f);
    linkFont.setUnderline (true);
    donateLink.setFont (linkFont, false, juce::Justification::horizontallyCentred);
    donateLink.setColour (juce::HyperlinkButton::textColourId, Palette::ink);
    donateLink.setMouseClickGrabsKeyboardFocus (false);
    addChildComponent (donateLink);

    fuzzKnob.setup (*this, state, ParamIds::fuzz, "FUZZ", lookAndFeel, 20.0f);
    toneKnob.setup (*this, state, ParamIds::tone, "TONE", lookAndFeel, 20.0f);
    volumeKnob.setup (*this, state, ParamIds::volume, "VOLUME", lookAndFeel, 20.0f);
    gateKnob.setup (*this, state, ParamIds::gate, "GATE", lookAndFeel, 18.0f);
    gateKnob.slider.setTooltip (Tooltips::gate);
    mixKnob.setup (*this, state, ParamIds::mix, "MIX", lookAndFeel, 18.0f);
    releaseKnob.setup (*this, state, ParamIds::gateRelease, "REL", lookAndFeel, 11.0f);
    releaseKnob.slider.setTooltip (Tooltips::release);
    floorKnob.setup (*this, state, ParamIds::gateFloor, "FLOOR", lookAndFeel, 11.0f);
    floorKnob.slider.setTooltip (Tooltips::floor);

    // A slider holds a single onValueChange callback, so this one has to refresh the value text
    // itself as well as show or hide the two small knobs.
    gateKnob.slider.onValueChange = [this]
    {
        gateKnob.showValue();
        applyGateVisibility();
    };
    // The callback runs on changes alone; this call brings the small knobs in line with the gate's
    // initial value.
    applyGateVisibility();

    autoGainButton.setLookAndFeel (&lookAndFeel);
    autoGainButton.setTooltip (Tooltips::autoGain);
    addAndMakeVisible (autoGainButton);
    autoGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIds::autoGain, autoGainButton);

    addAndMakeVisible (modeSwitch);

    resetButton.setTooltip (Tooltips::reset);
    resetButton.onClick = [this] { resetOrUndo(); };
    addAndMakeVisible (resetButton);

    bypassButton.setTooltip (Tooltips::bypass);
    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (bypassButton);
    // Set before the attachment, so that a state the attachment applies at once is shown as well.
    // JUCE also calls onStateChange for hover and press, so showBypassState() must stay harmless
    // when repeated.
    bypassButton.onStateChange = [this] { showBypassState(); };
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIds::bypass, bypassButton);

    inputTab.onClick = [this] { togglePanel (true); };
    outputTab.onClick = [this] { togglePanel (false); };
    addAndMakeVisible (inputTab);
    addAndMakeVisible (outputTab);

    inputEqSwitch.setTooltip (Tooltips::inputEq);
    outputEqSwitch.setTooltip (Tooltips::outputEq);
    // The switches and meters lie on top of the tabs, so they have to be added after them: later
    // children are in front and get the clicks first.
    addAndMakeVisible (inputEqSwitch);
    inputEqSwitch.onStateChange = [this] { showBypassState(); };
    addAndMakeVisible (outputEqSwitch);
    outputEqSwitch.onStateChange = [this] { showBypassState(); };
    inputEqAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIds::inEqOn, inputEqSwitch);
    outputEqAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIds::outEqOn, outputEqSwitch);

    inputMeter.setTooltip (Tooltips::inputMeter);
    outputMeter.setTooltip (Tooltips::outputMeter);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    // Added hidden; updateSize() shows the panels that are open.
    addChildComponent (inputEqPanel);
    addChildComponent (outputEqPanel);

    inputEqOpen = (bool) processor.getStateProperty (inputEqOpenProperty, false);
    outputEqOpen = (bool) processor.getStateProperty (outputEqOpenProperty, false);

    // Needed even though the buttons have callbacks: a button that starts in its default state
    // reports no change.
    showBypassState();
    timerCallback();
    startTimer (meterPeriodMs);
    // Comes after the open flags are read, since it takes the width and the panels' visibility
    // from them.
    updateSize();
}

// The body runs before the members are destroyed, so the controls let go of lookAndFeel while it
// still exists, whatever the order of the members.
FuzzBoxView::~FuzzBoxView()
{
    for (auto* knob : { &fuzzKnob, &toneKnob, &gateKnob, &volumeKnob, &mixKnob, &releaseKnob, &floorKnob })
        knob->slider.setLookAndFeel (nullptr);

    autoGainButton.setLookAndFeel (nullptr);
}

void FuzzBoxView::applyGateVisibility()
{
    const bool on = gateKnob.slider.getValue() > gateOffAtOrBelow;

    // Runs on every move of the gate knob, so it returns unless the gate has crossed between off
    // and on. The release slider's visibility serves as the record of the last state.
    if (on == releaseKnob.slider.isVisible())
        return;

    for (auto* knob : { &releaseKnob, &floorKnob })
    {
        knob->slider.setVisible (on);
        knob->valueBox.setVisible (on);
        knob->label.setVisible (on);
    }

    // The lines joining the gate to the small knobs are drawn by paint(), not by the knobs, so
    // they need a repaint of the view.
    repaint();
}

// The first click stores the current values and sets the defaults; a second one while undoArmed is
// set puts the stored values back. Undo also overwrites what was changed between the two clicks.
// The bypass parameter is left alone both ways, so a reset never switches the effect on or off.
void FuzzBoxView::resetOrUndo()
{
    const auto& parameters = processor.getParameters();
    const auto* bypass = processor.getBypassParameter();

    if (resetButton.undoArmed)
    {
        // The smaller count keeps both lookups in range should the two lists differ in length.
        const auto n = juce::jmin (undoValues.size(), (size_t) parameters.size());

        for (size_t i = 0; i < n; ++i)
        {
            auto* parameter = parameters[(int) i];
            if (parameter == bypass)
                continue;

            // The gesture pair marks each change as a complete edit for the host, as a knob drag
            // would be. Values are in the normalised range 0 to 1, as getValue() stored them.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (undoValues[i]);
            parameter->endChangeGesture();
        }

        resetButton.undoArmed = false;
    }
    else
    {
        // All values are read before the first one changes. Bypass is stored too, though never
        // restored, so that indices match the parameter list: if bypass were number 3, parameter 4
        // would still find its value in slot 4.
        undoValues.clear();
        for (auto* parameter : parameters)
            undoValues.push_back (parameter->getValue());

        for (auto* parameter : parameters)
        {
            if (parameter == bypass)
                continue;

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }

        resetButton.undoArmed = true;
        resetTime = juce::Time::getMillisecondCounter();
    }

    resetButton.repaint();
}

void FuzzBoxView::timerCallback()
{
    inputMeter.update (processor.inputPeaks, processor.getTotalNumInputChannels());
    outputMeter.update (processor.outputPeaks, processor.getTotalNumOutputChannels());

    // The quality marker follows a state the host restores, or a change of type or rate.
    if (const auto marker = QualityMenu::markerText (processor); marker != shownQualityMarker)
    {
        // Kept just to notice a change; paint() asks for the text again.
        shownQualityMarker = marker;
        repaint (qualityMarkerBounds());
    }

    // The flag alone decides what a click does, so undo stays possible until the first tick after
    // the period, up to about one timer period late.
    if (resetButton.undoArmed && juce::Time::getMillisecondCounter() - resetTime > undoPeriodMs)
    {
        resetButton.undoArmed = false;
        resetButton.repaint();
    }
}

// Fades the controls while bypassed and passes the equalisers' switch states to their panels and
// tabs. It reads everything from the buttons and keeps nothing of its own, so it can be called at
// any time.
void FuzzBoxView::showBypassState()
{
    const bool bypassed = bypassButton.getToggleState();
    const float alpha = bypassed ? fadedAlpha : 1.0f;

    for (auto* knob : { &fuzzKnob, &toneKnob, &volumeKnob, &gateKnob, &mixKnob, &releaseKnob, &floorKnob })
        setKnobAlpha (*knob, alpha);

    const auto showEqualiser = [bypassed, alpha] (EqSwitch& eqSwitch, EqPanel& panel, SideTab& tab)
    {
        const bool on = eqSwitch.getToggleState();
        panel.eqOn = on;
        panel.repaint();
        // A panel is dimmed when its equaliser is off or the whole effect is bypassed, but the
        // switch itself fades for bypass alone, so that it stays bright as the way to turn the
        // equaliser back on.
        panel.setDimmed (! on || bypassed);
        tab.eqOn = on;
        tab.repaint();
        eqSwitch.setAlpha (alpha);
    };

    showEqualiser (inputEqSwitch, inputEqPanel, inputTab);
    showEqualiser (outputEqSwitch, outputEqPanel, outputTab);

    autoGainButton.setAlpha (alpha);
    modeSwitch.setAlpha (alpha);
    repaint();
}

void FuzzBoxView::togglePanel (bool input)
{
    bool& open = input ? inputEqOpen : outputEqOpen;
    open = ! open;
    processor.setStateProperty (input ? inputEqOpenProperty : outputEqOpenProperty, open);
    updateSize();
}

void FuzzBoxView::updateSize()
{
    inputTab.open = inputEqOpen;
    outputTab.open = outputEqOpen;
    inputEqPanel.setVisible (inputEqOpen);
    outputEqPanel.setVisible (outputEqOpen);
    inputTab.repaint();
    outputTab.repaint();

    // Each open panel widens the view by panelWidth; the main area keeps its size.
    const int width = mainWidth + (inputEqOpen ? panelWidth : 0) + (outputEqOpen ? panelWidth : 0);
    setBounds (getX(), getY(), width, naturalHeight);
    // setBounds() calls resized() only when the size changes, so this call makes sure the layout
    // also follows the flags when it does not.
    resized();
    repaint();

    // Last, so that the listener finds the final size and layout. It may be unset, as during
    // construction.
    if (onSizeChange != nullptr)
        onSizeChange();
}

// The x of the main area just right of the input tab: 34 with the input panel closed, panelWidth
// more with it open. It must agree with what resized() cuts off on the left.
int FuzzBoxView::mainAreaLeft() const
{
    return (inputEqOpen ? panelWidth : 0) + tabWidth;
}

void FuzzBoxView::placeLogoAndLink()
{
    // The middle of the main area. With the link shown the logo shrinks and moves up to end at
    // 446, above the link at 452; the large logo reaches down to 470 and would cover it.
    const int c = mainAreaLeft() + 240;

    if (donateShown)
        logo.setBounds (c - 38, 378, 76, 68);
    else
        logo.setBounds (c - 43, 394, 86, 76);

    donateLink.setBounds (c - 82, 452, 164, 26);
    donateLink.setVisible (donateShown);
}

// Cuts the strips from the outside in: the panel if open, then the tab, on each side. The order
// puts each tab between its panel and the main area.
void FuzzBoxView::resized()
{
    auto area = getLocalBounds();

    if (inputEqOpen)
        inputEqPanel.setBounds (area.removeFromLeft (panelWidth));

    const auto inTab = area.removeFromLeft (tabWidth);
    inputTab.setBounds (inTab);
    // jmax keeps the height from going negative when the view is lower than the two gaps together,
    // 260 pixels.
    inputMeter.setBounds (inTab.getX(), inTab.getY() + meterTopGap, inTab.getWidth(),
                          juce::jmax (0, inTab.getHeight() - meterTopGap - meterBottomGap));

    if (outputEqOpen)
        outputEqPanel.setBounds (area.removeFromRight (panelWidth));

    const auto outTab = area.removeFromRight (tabWidth);
    outputTab.setBounds (outTab);
    outputMeter.setBounds (outTab.getX(), outTab.getY() + meterTopGap, outTab.getWidth(),
                           juce::jmax (0, outTab.getHeight() - meterTopGap - meterBottomGap));

    inputEqSwitch.setBounds (inTab.getX(), eqSwitchY, inTab.getWidth(), eqSwitchHeight);
    outputEqSwitch.setBounds (outTab.getX(), eqSwitchY, outTab.getWidth(), eqSwitchHeight);

    const int l = mainAreaLeft() + 12;
    using R = juce::Rectangle<int>;

    setKnobBounds (fuzzKnob, R (l - 1, 20, 118, 118), R (l - 5, 138, 126, 26), R (l - 18, 164, 152, 22));
    setKnobBounds (toneKnob, R (l + 169, 20, 118, 118), R (l + 165, 138, 126, 26), R (l + 152, 164, 152, 22));
    setKnobBounds (volumeKnob, R (l + 339, 20, 118, 118), R (l + 335, 138, 126, 26), R (l + 322, 164, 152, 22));
    setKnobBounds (gateKnob, R (l + 16, 200, 84, 84), R (l - 5, 284, 126, 23), R (l - 18, 307, 152, 21));
    setKnobBounds (releaseKnob, R (l + 117, 200, 26, 26), R (l + 102, 226, 56, 15), R (l + 102, 241, 56, 13));
    setKnobBounds (floorKnob, R (l + 117, 268, 26, 26), R (l + 102, 294, 56, 15), R (l + 102, 309, 56, 13));
    setKnobBounds (mixKnob, R (l + 186, 200, 84, 84), R (l + 165, 284, 126, 23), R (l + 152, 307, 152, 21));
    autoGainButton.setBounds (l + 340, 222, 116, 40);

    placeLogoAndLink();

    modeSwitch.setBounds (l + 10, 377, 134, 112);
    resetButton.setBounds (l + 352, 406, 84, 60);
    bypassButton.setBounds (l + 4, 506, 448, 60);
}

juce::Rectangle<int> FuzzBoxView::qualityMarkerBounds() const
{
    // Below the reset button, above the bypass bar.
    return { mainAreaLeft() + 12 + 358, 476, 72, 22 };
}

void FuzzBoxView::mouseDown (const juce::MouseEvent& event)
{
    // The menu is asynchronous, so it can outlive this call; the deletion check dismisses it if
    // the view goes away first.
    if (event.mods.isPopupMenu())
        createContextMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}

juce::PopupMenu FuzzBoxView::createContextMenu()
{
    // The callback may run after the view is deleted; the safe pointer is then null and the
    // repaint is skipped.
    juce::Component::SafePointer<FuzzBoxView> view (this);
    juce::PopupMenu menu;
    menu.addSubMenu ("Presets", PresetMenu::create (processor, [view]
    {
        if (view != nullptr)
            view->repaint();
    }));
    menu.addSeparator();

    const auto quality = createQualityMenu();
    // Copies the quality items into this menu's top level instead of nesting them. The iterator
    // does not descend into submenus, so a submenu is carried over whole as one item.
    for (juce::PopupMenu::MenuItemIterator it (quality); it.next();)
        menu.addItem (it.getItem());

    menu.setLookAndFeel (&lookAndFeel);
    return menu;
}

juce::PopupMenu FuzzBoxView::createQualityMenu()
{
    juce::Component::SafePointer<FuzzBoxView> view (this);
    auto menu = QualityMenu::create (processor, [view]
    {
        if (view != nullptr)
            view->repaint();
    });
    menu.setLookAndFeel (&lookAndFeel);
    return menu;
}

// Draws the line between the rims of the gate knob and a small knob, leaving connectorGap free at
// both ends. For the release knob the centres are 72 and 29 apart, so d is about 77.6; the line
// runs from 42 + 3 = 45 to 77.6 - (13 + 3) = 61.6 along it, some 17 pixels. Half the width is
// taken as the radius, so the sliders' bounds should be square.
void FuzzBoxView::paintConnector (juce::Graphics& g, const juce::Slider& target, juce::Colour colour) const
{
    const auto gate = gateKnob.slider.getBounds().toFloat();
    const auto other = target.getBounds().toFloat();
    const auto c0 = gate.getCentre();
    const auto c1 = other.getCentre();
    const float d = c0.getDistanceFrom (c1);
    const float r0 = gate.getWidth() * 0.5f + connectorGap;
    const float r1 = other.getWidth() * 0.5f + connectorGap;

    // The test avoids a division by zero while both sliders still share a centre, as before the
    // first layout.
    const auto along = [&] (float distance) { return d == 0.0f ? c0 : c0 + (c1 - c0) * (distance / d); };

    g.setColour (colour);
    g.drawLine (juce::Line<float> (along (r0), along (d - r1)), 1.0f);
}

void FuzzBoxView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto m = (float) mainAreaLeft();
    g.setColour (Palette::track);
    g.fillRect (juce::Rectangle<float> (m + 20.0f, 352.0f, 440.0f, 1.5f));

    if (const auto marker = QualityMenu::markerText (processor); marker.isNotEmpty())
    {
        const auto area = qualityMarkerBounds().toFloat();
        g.setColour (Palette::side);
        g.fillRoundedRectangle (area, area.getHeight() * 0.5f);
        g.setColour (Palette::caption);
        g.drawRoundedRectangle (area.reduced (0.5f), area.getHeight() * 0.5f, 1.0f);
        g.setColour (Palette::ink);
        g.setFont (uiFont (15.0f));
        g.drawText (marker, area, juce::Justification::centred, false);
    }

    // Visibility stands for the gate being on, as applyGateVisibility() sets it. The colour is
    // chosen here because setting the knobs' alpha does not affect lines the view draws.
    if (releaseKnob.slider.isVisible())
    {
        const auto colour = Palette::ink.withAlpha (bypassButton.getToggleState() ? fadedConnectorAlpha : connectorAlpha);
        paintConnector (g, releaseKnob.slider, colour);
        paintConnector (g, floorKnob.slider, colour);
    }
}
