/*
 * Checks the plug-in's main view against a real processor, without putting a window on screen. A
 * test acts as the host, by setting parameters, or as the user, by calling a control's callback,
 * then reads back bounds, visibility, alpha, menus and values. The processor's parameter state
 * also keeps the open panels, so a second view on the same processor shows what the first one
 * left. The recorder has to be cleared just before the action whose gestures are counted. Timed
 * work is run by calling the timer callback directly, as no message loop runs here.
 */
#include "gui/FuzzBoxView.h"
#include "plugin/PluginProcessor.h"
#include "support/GestureRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using Rect = juce::Rectangle<int>;
// JUCE keeps a component's alpha in eight bits, so getAlpha() returns a multiple of 1/255. 107/255
// is about 0.4196; writing 0.42 here would fail the float comparisons.
constexpr float fadedAlpha = 107.0f / 255.0f;

// GoogleTest builds a fresh fixture for each test, so parameters start at their defaults. The
// member order matters: the recorder and the view hold on to the processor, so it is built first
// and destroyed last.
class FuzzBoxViewTest : public ::testing::Test
{
protected:
    // Takes the value in the parameter's own units, such as -40 for "gate", and normalises it for
    // the host call. It opens no gesture, and the ID must exist because the pointer is used
    // unchecked.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the value in the parameter's own units, not the normalised 0 to 1 that getValue()
    // gives.
    float get (const juce::String& id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    // A knob is three separate components, each with its own visibility and alpha, so a check of
    // the slider alone would miss a value box or label left behind.
    static std::vector<juce::Component*> partsOf (std::initializer_list<Knob*> knobs)
    {
        std::vector<juce::Component*> parts;
        for (auto* knob : knobs)
        {
            parts.push_back (&knob->slider);
            parts.push_back (&knob->valueBox);
            parts.push_back (&knob->label);
        }
        return parts;
    }

    // The controls that bypass fades: seven knobs of three parts and four single controls, 25
    // components. A control added to the view belongs either here or in steadyControls(), or the
    // bypass test does not cover it.
    std::vector<juce::Component*> fadingControls (FuzzBoxView& v)
    {
        auto parts = partsOf ({ &v.fuzzKnob, &v.toneKnob, &v.volumeKnob, &v.gateKnob, &v.mixKnob, &v.releaseKnob, &v.floorKnob });
        // The casts give the braced list one element type; pointers to different classes would not
        // deduce.
        for (juce::Component* c : { (juce::Component*) &v.autoGainButton, (juce::Component*) &v.modeSwitch,
                                    (juce::Component*) &v.inputEqSwitch, (juce::Component*) &v.outputEqSwitch })
            parts.push_back (c);
        return parts;
    }

    // Controls that must stay at full alpha during bypass. The link is hidden by default, but its
    // alpha can be read all the same.
    std::vector<juce::Component*> steadyControls (FuzzBoxView& v)
    {
        return { &v.bypassButton, &v.resetButton, &v.inputMeter, &v.outputMeter, &v.inputTab, &v.outputTab, &v.logo, &v.donateLink };
    }

    FuzzBoxProcessor processor;
    GestureRecorder recorder { processor };
    FuzzBoxView view { processor };
};

TEST_F (FuzzBoxViewTest, NaturalSizeFollowsTheOpenPanelsAndIsRemembered)
{
    // Closed width is 548 and an open panel adds 240: 548 + 240 = 788, and 788 + 240 = 1028. The
    // height stays 576.
    EXPECT_EQ (view.getBounds(), Rect (0, 0, 548, 576));

    int sizeChanges = 0;
    view.onSizeChange = [&sizeChanges] { ++sizeChanges; };

    view.togglePanel (true);
    EXPECT_EQ (view.getBounds(), Rect (0, 0, 788, 576));
    EXPECT_TRUE (view.inputEqPanel.isVisible());
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("inputEqOpen"));

    view.togglePanel (false);
    EXPECT_EQ (view.getBounds(), Rect (0, 0, 1028, 576));
    EXPECT_EQ (sizeChanges, 2);

    // Built while the first view still exists, so what it shows can only come from the state they
    // share through the processor.
    FuzzBoxView reopened (processor);
    EXPECT_EQ (reopened.getBounds(), Rect (0, 0, 1028, 576));
    EXPECT_TRUE (reopened.inputTab.open);
    EXPECT_TRUE (reopened.outputEqPanel.isVisible());

    // Closes the input panel while the output panel stays open, so the width drops by one panel:
    // 1028 - 240 = 788.
    view.togglePanel (true);
    EXPECT_EQ (view.getWidth(), 788);
    EXPECT_FALSE (view.inputEqPanel.isVisible());
    EXPECT_FALSE ((bool) processor.apvts.state.getProperty ("inputEqOpen"));
}

TEST_F (FuzzBoxViewTest, ANewViewHidesTheLinkAndTheGateKnobs)
{
    // The logo is centred between the tabs: 34 + 240 = 274, less half its width of 86, gives 231.
    EXPECT_EQ (view.logo.getBounds(), Rect (231, 394, 86, 76));
    EXPECT_FALSE (view.donateLink.isVisible());
    EXPECT_FALSE (view.inputEqPanel.isVisible());
    EXPECT_FALSE (view.outputEqPanel.isVisible());

    for (auto* part : partsOf ({ &view.releaseKnob, &view.floorKnob }))
        EXPECT_FALSE (part->isVisible());
}

TEST_F (FuzzBoxViewTest, MainControlsMoveWithTheInputPanel)
{
    // One combination of open panels, with the view's width and the left edges of the two tabs
    // that follow from it.
    struct Case
    {
        bool inputOpen, outputOpen;
        int width, inputTabX, outputTabX;
    };

    // The output tab ends where the output panel begins, so its x depends on the input panel only:
    // 548 - 34 = 514 and 788 - 240 - 34 = 514, against 788 - 34 = 754 and 1028 - 240 - 34 = 754
    // with the input panel open.
    for (const auto& c : { Case { false, false, 548, 0, 514 }, Case { true, false, 788, 240, 754 },
                           Case { false, true, 788, 0, 514 }, Case { true, true, 1028, 240, 754 } })
    {
        SCOPED_TRACE (juce::String (c.width) + (c.inputOpen ? " input open" : "") + (c.outputOpen ? " output open" : ""));

        // togglePanel() flips a panel, and the cases share one view, so a panel is toggled only
        // where the previous case left it in the other state.
        if (view.inputEqOpen != c.inputOpen)
            view.togglePanel (true);
        if (view.outputEqOpen != c.outputOpen)
            view.togglePanel (false);

        // Left edge of the main controls: past the 34 wide tab and a margin of 12. That is 46 with
        // the input panel closed and 286 with it open.
        const int l = c.inputTabX + 34 + 12;
        // Middle of the 480 pixels between the tabs (514 - 34), so 274 or 514.
        const int centre = c.inputTabX + 34 + 240;

        EXPECT_EQ (view.getWidth(), c.width);
        EXPECT_EQ (view.inputTab.getBounds(), Rect (c.inputTabX, 0, 34, 576));
        EXPECT_EQ (view.outputTab.getBounds(), Rect (c.outputTabX, 0, 34, 576));
        EXPECT_EQ (view.inputMeter.getBounds(), Rect (c.inputTabX, 250, 34, 316));
        EXPECT_EQ (view.outputMeter.getBounds(), Rect (c.outputTabX, 250, 34, 316));
        EXPECT_EQ (view.inputEqSwitch.getBounds(), Rect (c.inputTabX, 37, 34, 34));
        EXPECT_EQ (view.outputEqSwitch.getBounds(), Rect (c.outputTabX, 37, 34, 34));

        // The knobs stand in three columns centred at l + 58, l + 228 and l + 398. The fuzz slider
        // gives l - 1 + 59 = l + 58 and its wider value box l - 5 + 63 = l + 58, so a changed
        // width needs a changed x as well.
        EXPECT_EQ (view.fuzzKnob.slider.getBounds(), Rect (l - 1, 20, 118, 118));
        EXPECT_EQ (view.fuzzKnob.valueBox.getBounds(), Rect (l - 5, 138, 126, 26));
        EXPECT_EQ (view.toneKnob.slider.getBounds(), Rect (l + 169, 20, 118, 118));
        EXPECT_EQ (view.volumeKnob.label.getBounds(), Rect (l + 322, 164, 152, 22));
        EXPECT_EQ (view.gateKnob.slider.getBounds(), Rect (l + 16, 200, 84, 84));
        EXPECT_EQ (view.releaseKnob.slider.getBounds(), Rect (l + 117, 200, 26, 26));
        EXPECT_EQ (view.floorKnob.valueBox.getBounds(), Rect (l + 102, 294, 56, 15));
        EXPECT_EQ (view.mixKnob.label.getBounds(), Rect (l + 152, 307, 152, 21));
        EXPECT_EQ (view.autoGainButton.getBounds(), Rect (l + 340, 222, 116, 40));
        EXPECT_EQ (view.logo.getBounds(), Rect (centre - 43, 394, 86, 76));
        EXPECT_EQ (view.modeSwitch.getBounds(), Rect (l + 10, 377, 134, 112));
        EXPECT_EQ (view.resetButton.getBounds(), Rect (l + 352, 406, 84, 60));
        EXPECT_EQ (view.bypassButton.getBounds(), Rect (l + 4, 506, 448, 60));

        if (c.inputOpen)
        {
            EXPECT_EQ (view.inputEqPanel.getBounds(), Rect (0, 0, 240, 576));
        }
        if (c.outputOpen)
        {
            // The output panel sits at the right edge: x is 788 - 240 = 548 on its own and 1028 -
            // 240 = 788 with both open.
            EXPECT_EQ (view.outputEqPanel.getBounds(), Rect (c.width - 240, 0, 240, 576));
        }
    }
}

TEST_F (FuzzBoxViewTest, TheLogoTogglesTheDonationLink)
{
    // Calls the handler that the view installed, so the effect is complete when the call returns.
    view.logo.onClick();
    EXPECT_TRUE (view.donateLink.isVisible());
    // The logo shrinks to make room but keeps its centre: 236 + 38 = 274, and for the link 192 +
    // 82 = 274. It ends at 378 + 68 = 446, six pixels above the link.
    EXPECT_EQ (view.logo.getBounds(), Rect (236, 378, 76, 68));
    EXPECT_EQ (view.donateLink.getBounds(), Rect (192, 452, 164, 26));
    EXPECT_EQ (view.donateLink.getButtonText(), juce::String ("Donate: ") + VELMORANT_DONATE_TEXT);
    EXPECT_EQ (view.donateLink.getURL().toString (false), VELMORANT_DONATE_URL);

    view.togglePanel (true); // a relayout keeps the link's state
    EXPECT_TRUE (view.donateLink.isVisible());
    // The input panel shifts everything by 240: 236 + 240 = 476 here, and 231 + 240 = 471 once the
    // link is hidden again.
    EXPECT_EQ (view.logo.getBounds(), Rect (476, 378, 76, 68));

    view.logo.onClick();
    EXPECT_FALSE (view.donateLink.isVisible());
    EXPECT_EQ (view.logo.getBounds(), Rect (471, 394, 86, 76));
}

TEST_F (FuzzBoxViewTest, ResetAndUndoSendOneGesturePerParameterAndLeaveBypassAlone)
{
    set ("fuzz", 0.8f);
    set ("mode", 2.0f);
    set ("inEqOn", 0.0f);
    set ("outHighFreq", 9000.0f);
    set ("gate", -40.0f);
    set ("bypass", 1.0f);

    const auto& parameters = processor.getParameters();
    // Normalised values in getParameters() order, taken after the edits and before the reset. The
    // undo is compared with them by parameter index.
    std::vector<float> before;
    for (auto* p : parameters)
        before.push_back (p->getValue());

    const int bypassIndex = processor.getBypassParameter()->getParameterIndex();
    // Drops what the set() calls above have recorded, so that the counts below belong to the reset
    // alone.
    recorder.clear();

    view.resetButton.onClick();
    // Fatal on failure, because the second click means undo only while this flag is set.
    ASSERT_TRUE (view.resetButton.undoArmed);

    for (auto* p : parameters)
    {
        SCOPED_TRACE (p->getName (30));
        const int i = p->getParameterIndex();

        // Bypass was switched on above and must come through the reset without a gesture and still
        // at 1.
        if (i == bypassIndex)
        {
            EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, i), 0);
            EXPECT_EQ (p->getValue(), 1.0f);
            continue;
        }

        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);
        // A parameter already at its default gets a gesture too, unlike a preset load, which sends
        // only what changes. Hence 27 in total: 28 parameters less bypass.
        EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, i), 1);
        EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (i));
    }

    EXPECT_EQ (recorder.count (GestureRecorder::Event::begin), 27);
    EXPECT_FALSE (view.releaseKnob.slider.isVisible()); // the gate went back to Off

    // "tone" was at its default when the snapshot was taken, so the undo has to bring that back
    // and not 0.1.
    set ("tone", 0.1f); // a change after the reset is undone as well
    recorder.clear();

    view.resetButton.onClick();
    EXPECT_FALSE (view.resetButton.undoArmed);

    for (auto* p : parameters)
    {
        SCOPED_TRACE (p->getName (30));
        const int i = p->getParameterIndex();
        EXPECT_NEAR (p->getValue(), before[(size_t) i], 1.0e-6f);
        EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, i), i == bypassIndex ? 0 : 1);
        if (i != bypassIndex)
        {
            EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (i));
        }
    }

    // The gate is back at -40, so its extra knobs show again.
    EXPECT_TRUE (view.releaseKnob.slider.isVisible());
}

TEST_F (FuzzBoxViewTest, UndoExpiresAfterFiveSeconds)
{
    set ("fuzz", 0.8f);
    view.resetButton.onClick();

    // Moving the start time back replaces a real wait. The view reads the clock a little later
    // than this line, and 4900 leaves 100 ms for that before the five seconds are over.
    view.resetTime = juce::Time::getMillisecondCounter() - 4900;
    view.timerCallback();
    EXPECT_TRUE (view.resetButton.undoArmed);

    view.resetTime = juce::Time::getMillisecondCounter() - 5001;
    view.timerCallback();
    EXPECT_FALSE (view.resetButton.undoArmed);

    set ("fuzz", 0.6f);
    view.resetButton.onClick(); // resets again instead of undoing
    // The default is 0.3. An undo would have brought back the 0.8 from before the first reset, so
    // the value tells the two outcomes apart.
    EXPECT_FLOAT_EQ (get ("fuzz"), 0.3f);
    EXPECT_TRUE (view.resetButton.undoArmed);
}

TEST_F (FuzzBoxViewTest, HostAutomatedBypassFadesTheEffectsControls)
{
    // Turns the gate on, so that the release and floor knobs are on show when their alpha is
    // checked.
    set ("gate", -30.0f);
    view.togglePanel (true);

    set ("bypass", 1.0f);
    EXPECT_TRUE (view.bypassButton.getToggleState());
    for (auto* c : fadingControls (view))
        EXPECT_FLOAT_EQ (c->getAlpha(), fadedAlpha);
    for (auto* c : steadyControls (view))
        EXPECT_EQ (c->getAlpha(), 1.0f);
    EXPECT_TRUE (view.inputEqPanel.isDimmed());
    // The output panel is closed at this point and still has to be dimmed, so that it is right
    // when it opens.
    EXPECT_TRUE (view.outputEqPanel.isDimmed());

    set ("bypass", 0.0f);
    for (auto* c : fadingControls (view))
        EXPECT_EQ (c->getAlpha(), 1.0f);
    EXPECT_FALSE (view.inputEqPanel.isDimmed());
}

TEST_F (FuzzBoxViewTest, AnEqualiserSwitchedOffDimsItsPanelAndFadesItsTab)
{
    set ("outEqOn", 0.0f);
    // Two separate states: eqOn follows the equaliser's own switch, while dimming also comes from
    // bypass.
    EXPECT_TRUE (view.outputEqPanel.isDimmed());
    EXPECT_FALSE (view.outputEqPanel.eqOn);
    EXPECT_FALSE (view.outputTab.eqOn);
    EXPECT_FALSE (view.inputEqPanel.isDimmed());
    EXPECT_TRUE (view.inputTab.eqOn);
    // The switch itself stays at full alpha, as it is the way to turn the equaliser on again; only
    // bypass fades it.
    EXPECT_EQ (view.outputEqSwitch.getAlpha(), 1.0f);
}

TEST_F (FuzzBoxViewTest, ResetWhileBypassedKeepsTheBypassAndTheFading)
{
    set ("inEqOn", 0.0f);
    set ("bypass", 1.0f);

    view.resetButton.onClick();

    EXPECT_TRUE (view.bypassButton.getToggleState());
    EXPECT_FLOAT_EQ (view.fuzzKnob.slider.getAlpha(), fadedAlpha);
    EXPECT_TRUE (view.inputEqSwitch.getToggleState());
    EXPECT_TRUE (view.inputTab.eqOn);
    // The reset has turned the equaliser on again, so bypass alone keeps the panel dimmed.
    EXPECT_TRUE (view.inputEqPanel.isDimmed());
}

// Pixel halfway along the line from the gate knob to the release knob.
juce::Colour connectorPixel (FuzzBoxView& view)
{
    // Left edge of the controls with the input panel closed, 0 + 34 + 12; the helper reads the
    // wrong pixel when that panel is open. The gate slider ends at l + 100 and the release slider
    // starts at l + 117, so l + 107 touches neither.
    const int l = 46;
    return view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (l + 107, 222);
}

TEST_F (FuzzBoxViewTest, GateKnobsAndConnectorsShowOnlyWhileTheGateIsOn)
{
    // Taken while the gate is at its default, Off, so nothing is drawn between the knobs yet.
    const auto background = connectorPixel (view);

    // Half a decibel above the -96 that means Off, so the test fails if values near the end of the
    // range are taken for Off.
    set ("gate", -95.5f);
    for (auto* part : partsOf ({ &view.releaseKnob, &view.floorKnob }))
        EXPECT_TRUE (part->isVisible());
    const auto line = connectorPixel (view);
    EXPECT_LT (line.getBrightness(), background.getBrightness() - 0.1f);

    set ("bypass", 1.0f); // fainter while bypassed
    const auto faded = connectorPixel (view);
    EXPECT_GT (faded.getBrightness(), line.getBrightness());
    EXPECT_LT (faded.getBrightness(), background.getBrightness());
    set ("bypass", 0.0f);

    set ("gate", -96.0f);
    for (auto* part : partsOf ({ &view.releaseKnob, &view.floorKnob }))
        EXPECT_FALSE (part->isVisible());
    // Exact equality: no trace of the line may remain.
    EXPECT_EQ (connectorPixel (view), background);
    EXPECT_EQ (view.gateKnob.valueBox.getText(), "Off");
}

TEST_F (FuzzBoxViewTest, TheTimerFeedsTheMetersFromTheAudioThreadsPeaks)
{
    // Stands in for the audio thread, which leaves its peaks in these atomics for the view to
    // collect.
    processor.inputPeaks[0] = 1.0f;
    processor.outputPeaks[1] = 0.5f;

    view.timerCallback();

    // A peak of 1.0, full scale, counts as clipped; 0.5 does not and reads 20 log10(0.5) = -6.0206
    // dB.
    EXPECT_TRUE (view.inputMeter.isClipped());
    EXPECT_FALSE (view.outputMeter.isClipped());
    EXPECT_NEAR (view.outputMeter.getLevelDb (1), -6.0206f, 1.0e-4f);
    // Collecting a peak also sets it to zero, or one loud moment would be shown for ever.
    EXPECT_EQ (processor.inputPeaks[0].load(), 0.0f);
    EXPECT_EQ (processor.outputPeaks[1].load(), 0.0f);
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 33);
}

TEST_F (FuzzBoxViewTest, ControlsCarryTheirTooltips)
{
    // Only the opening sentence is pinned here, so the rest of a long tooltip can change without
    // failing the test.
    EXPECT_TRUE (view.gateKnob.slider.getTooltip().startsWith ("Noise gate threshold."));
    EXPECT_EQ (view.bypassButton.getTooltip(), "Effect on/off");
    EXPECT_EQ (view.inputEqSwitch.getTooltip(), "Input EQ on/off. Your settings are kept.");
    EXPECT_TRUE (view.outputMeter.getTooltip().startsWith ("Output level (peak)."));
    EXPECT_TRUE (view.fuzzKnob.slider.getTooltip().isEmpty());
}
}

// The quality menu offers each choice with its factor at the current rate, the current
// ones ticked; choosing one sets the processor's quality (and the state); the marker
// then shows, in a place no control of the view covers.
TEST_F (FuzzBoxViewTest, QualityMenuSetsTheQualityAndTheMarkerShowsHigh)
{
    // The factors in the menu texts depend on the sample rate, so it is set before the menu is
    // built.
    processor.setRateAndBufferSizeDetails (96000.0, 512);
    const auto times = juce::String::fromUTF8 ("\xc3\x97");
    const auto menu = view.createQualityMenu();
    juce::StringArray items, ticked;
    std::function<void()> chooseHigh;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            continue;

        items.add (item.text);

        if (item.isTicked)
            ticked.add (item.text);

        // The bracket matters: "High" alone would also match "Highest (".
        if (item.text.startsWith ("High ("))
            chooseHigh = item.action;
    }

    EXPECT_EQ (items.joinIntoString ("|"), "Standard (4" + times + ")|High (8" + times + ")|As in real time|Highest (16" + times + ")");
    // Two ticks, because the menu holds two independent choices, one for real time and one for
    // offline rendering.
    EXPECT_EQ (ticked.joinIntoString ("|"), "Standard (4" + times + ")|As in real time");
    EXPECT_EQ (view.shownQualityMarker, juce::String());

    ASSERT_TRUE (chooseHigh != nullptr);
    chooseHigh();
    EXPECT_EQ (processor.getRealTimeQuality(), OversamplingQuality::RealTime::high);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    EXPECT_EQ (savedXml->getStringAttribute ("oversampling"), "high");
    // The marker is brought up to date by the timer, not by the menu action.
    view.timerCallback();
    EXPECT_EQ (view.shownQualityMarker, "HQ 8" + times);

    for (auto* child : view.getChildren())
    {
        // Hidden children are left out: they may lie where the marker is drawn.
        if (child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (view.qualityMarkerBounds())) << child->getName();
        }
    }
}

namespace
{
    // The "Presets" submenu of the view's background menu, and the quality items after it.
    const juce::PopupMenu* presetsSubmenu (const juce::PopupMenu& menu)
    {
        // Searches the top level only and returns null when there is no such item. The submenu
        // belongs to the menu passed in, so the pointer is good only while that menu lives.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Presets")
                return it.getItem().subMenu.get();
        return nullptr;
    }

    // A menu flattened for comparison: row texts in order, the ticked ones, and the actions by
    // item text.
    struct MenuRows
    {
        juce::StringArray rows, ticked;
        std::map<juce::String, std::function<void()>> actions;
    };

    MenuRows rowsOf (const juce::PopupMenu& menu)
    {
        MenuRows result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Brackets keep a header apart from an item of the same text. Actions are copied, so
            // they can be called later, but two items with one text would leave only the last
            // one's action.
            result.rows.add (item.isSectionHeader ? "[" + item.text + "]" : item.text);
            if (item.isTicked)
                result.ticked.add (item.text);
            if (item.action)
                result.actions[item.text] = item.action;
        }
        return result;
    }
}

// The presets sit in a submenu before the quality items, under a header per type in the
// types' order. Choosing one sends each parameter it changes as one gesture and no other,
// leaves the window's scale, the open panel, the quality and the bypass switch as they were,
// and ticks the preset until a control moves.
TEST_F (FuzzBoxViewTest, PresetMenuLoadsTheSoundOnlyAndTicksTheCurrentPreset)
{
    processor.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    view.togglePanel (true);
    processor.setRealTimeQuality (OversamplingQuality::RealTime::high);
    set ("bypass", 1.0f);
    // Moves a parameter that the preset must bring back to 0 dB, which shows that a load also
    // resets what was edited before it.
    set ("inHighGain", 5.0f);

    const auto menu = view.createContextMenu();
    const auto top = rowsOf (menu);
    EXPECT_EQ (top.rows[0], "Presets");
    EXPECT_TRUE (top.rows.contains ("As in real time"));

    const auto* presets = presetsSubmenu (menu);
    ASSERT_NE (presets, nullptr);
    const auto listed = rowsOf (*presets);
    const auto germanium = listed.rows.indexOf ("[Germanium]"), silicon = listed.rows.indexOf ("[Silicon]"), tube = listed.rows.indexOf ("[Tube]");
    // indexOf() gives -1 for a missing header; the chain from 0 upwards then fails, so it checks
    // presence as well as order.
    EXPECT_TRUE (germanium == 0 && germanium < silicon && silicon < tube) << listed.rows.joinIntoString ("|");
    EXPECT_GT (listed.rows.indexOf ("Sixties Lead"), germanium);
    EXPECT_LT (listed.rows.indexOf ("Sixties Lead"), silicon);
    EXPECT_GT (listed.rows.indexOf ("Doom Gate"), tube);
    // 16 presets and three headers.
    EXPECT_EQ (listed.rows.size(), 16 + 3);
    EXPECT_TRUE (listed.ticked.isEmpty());

    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back (parameter->getValue());

    recorder.clear();
    ASSERT_EQ (listed.actions.count ("Sixties Lead"), 1u);
    listed.actions.at ("Sixties Lead")();

    const auto& parameters = processor.getParameters();
    int changed = 0;
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Compared exactly: a parameter that the preset leaves alone must not drift even by a
        // rounding error, or it would count as changed and need a gesture.
        const bool moved = parameters[i]->getValue() != before[(size_t) i];
        changed += moved ? 1 : 0;
        EXPECT_EQ (recorder.count (GestureRecorder::Event::begin, i), moved ? 1 : 0) << parameters[i]->getName (32);
        EXPECT_TRUE (recorder.onlyCompleteGesturesWithOneValue (i)) << parameters[i]->getName (32);
    }
    // fuzz, tone, the output mid gain and frequency, the output level, and the input high gain back to 0 dB
    EXPECT_EQ (changed, 6);
    EXPECT_NEAR (get ("fuzz"), 0.75f, 1e-6f);
    EXPECT_NEAR (get ("outMidFreq"), 900.0f, 1e-3f);
    EXPECT_EQ (get ("inHighGain"), 0.0f);
    EXPECT_EQ (get ("bypass"), 1.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty ("uiScale"), 1.25);
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("inputEqOpen"));
    EXPECT_TRUE (view.inputEqPanel.isVisible());
    EXPECT_EQ (processor.getRealTimeQuality(), OversamplingQuality::RealTime::high);

    // The temporary menu lives to the end of the full expression, long enough for rowsOf() to copy
    // from its submenu. A new menu is built each time because ticks are fixed when a menu is
    // created.
    EXPECT_EQ (rowsOf (*presetsSubmenu (view.createContextMenu())).ticked, juce::StringArray ("Sixties Lead"));
    set ("tone", 0.61f);
    EXPECT_TRUE (rowsOf (*presetsSubmenu (view.createContextMenu())).ticked.isEmpty());
}
