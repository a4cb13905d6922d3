// Renders every editor widget in its states, and the whole editor in its main
// states, to PNG files for reviewing the drawing side by side with the drawing
// rules. Usage: velmorant-gallery <folder> (run under a display, e.g. xvfb-run -a):
// the pictures go to <folder>/widgets and <folder>/editor. Exits with 1 if a
// picture cannot be written.

#include "gui/CleanLookAndFeel.h"
#include "gui/GuiConstants.h"
#include "gui/PluginEditor.h"
#include "gui/components/BypassButton.h"
#include "gui/components/EqPanel.h"
#include "gui/components/EqSwitch.h"
#include "gui/components/Knob.h"
#include "gui/components/LevelMeter.h"
#include "gui/components/LogoButton.h"
#include "gui/components/ModeSwitch.h"
#include "gui/components/PlainLink.h"
#include "gui/components/ResetButton.h"
#include "gui/components/SideTab.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <iostream>

namespace
{
// Picture pixels for each unit of a component's size: a knob stand of 152 by 166 gives a picture
// of 304 by 332. The editor's pictures are taken at 1 instead.
constexpr float pictureScale = 2.0f;

// Draws into an image in memory and saves it as a PNG in one folder, which has to exist already.
// The shoot methods differ in what they draw and all end in write(). A picture that cannot be
// saved sets a flag and the run goes on, so one failure does not cost the remaining pictures.
class Gallery
{
public:
    explicit Gallery (const juce::File& folderToUse) : folder (folderToUse) {}

    // A component as it draws itself, on the editor background.
    void shoot (juce::Component& component, const juce::String& name, float scale = pictureScale)
    {
        const auto size = component.getLocalBounds();
        // At least one pixel each way, so that a component without a size still gives a valid
        // image.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) size.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) size.getHeight() * scale)), true);
        {
            // The block ends the Graphics object before the image is saved, so that all drawing
            // has reached the image by then. The other shoot methods do the same.
            juce::Graphics g (image);
            g.fillAll (Palette::background);
            g.addTransform (juce::AffineTransform::scale (scale));
            // This draws the component with its children and needs no window on the screen. The
            // true leaves the component's own transparency out of the picture.
            component.paintEntireComponent (g, true);
        }
        write (image, name);
    }

    // A button's own drawing with the pressed flag given.
    void shootButton (juce::Button& button, bool down, const juce::String& name,
                      void (*paint) (juce::Button&, juce::Graphics&, bool))
    {
        // There is no lower limit on the size here, so a button needs its size set before it is
        // passed in.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) button.getWidth() * pictureScale),
                           juce::roundToInt ((float) button.getHeight() * pictureScale), true);
        {
            juce::Graphics g (image);
            g.fillAll (Palette::background);
            g.addTransform (juce::AffineTransform::scale (pictureScale));
            // Calling the button's paint code directly lets the picture show it pressed without a
            // mouse; shoot() would draw it in whatever state it is in.
            paint (button, g, down);
        }
        write (image, name);
    }

    // The editor with one control's tooltip shown where the editor places it.
    void shootTooltip (FuzzBoxEditor& window, juce::Component& control, const juce::String& name)
    {
        auto& view = window.view;
        // The cast throws if the control has no tooltip interface, so callers pass a knob's slider
        // rather than the knob that holds it.
        const auto tip = dynamic_cast<juce::TooltipClient&> (control).getTooltip();
        // The control may be nested deep inside the view, so its bounds are first converted to the
        // view's coordinates. The picture has the view's size at scale 1, so the resulting area
        // applies to it unchanged.
        const auto area = CleanLookAndFeel::placeTooltip (CleanLookAndFeel::tooltipSize (tip),
                                                          view.getLocalArea (&control, control.getLocalBounds()),
                                                          view.getLocalBounds());
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
            // The area is in view coordinates, so the clip has to be set before the origin moves.
            // After that the tooltip draws from 0, 0.
            g.reduceClipRegion (area);
            g.setOrigin (area.getPosition());
            view.lookAndFeel.drawTooltip (g, tip, area.getWidth(), area.getHeight());
        }
        write (image, name);
    }

    // The editor with a pop-up menu open at `position` (in the view), drawn as the
    // menu draws its items, in the view's look and feel.
    void shootMenu (FuzzBoxEditor& window, const juce::PopupMenu& menu, juce::Point<int> position, const juce::String& name)
    {
        auto& view = window.view;
        auto& lookAndFeel = view.lookAndFeel;
        constexpr int standardItemHeight = 0;    // as the menu's options leave it: from the font
        constexpr int margin = 4;
        // Two passes are needed: the background is drawn first and must know the full width and
        // height, so all items are measured before any is drawn. The rows point into the menu,
        // which therefore has to live until this method returns; a temporary passed as the
        // argument does.
        std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
        int width = 0, height = 2 * margin;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            int itemWidth = 0, itemHeight = 0;
            lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, standardItemHeight, itemWidth, itemHeight);
            // The menu is as wide as its widest item plus a margin on each side. The height starts
            // with the two margins, so three items 24 high give 8 + 72 = 80.
            width = juce::jmax (width, itemWidth + 2 * margin);
            rows.push_back ({ &item, itemHeight });
            height += itemHeight;
        }

        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
            // Here the origin moves first, because the clip is given relative to the menu's own
            // corner, the reverse of shootTooltip().
            g.setOrigin (position);
            g.reduceClipRegion (0, 0, width, height);
            lookAndFeel.drawPopupMenuBackground (g, width, height);
            int y = margin;

            for (const auto& [item, itemHeight] : rows)
            {
                const juce::Rectangle<int> area (0, y, width, itemHeight);

                // Section headers have a drawing routine of their own. Other items are drawn as
                // not highlighted, with no shortcut text, no icon and no text colour of their own.
                if (item->isSectionHeader)
                    lookAndFeel.drawPopupMenuSectionHeader (g, area, item->text);
                else
                    lookAndFeel.drawPopupMenuItem (g, area, item->isSeparator, item->isEnabled, false, item->isTicked,
                                                   item->subMenu != nullptr, item->text, {}, nullptr, nullptr);
                y += itemHeight;
            }
        }
        write (image, name);
    }

    // Set by write() and never cleared, so main() can read it once after all the pictures.
    bool failed = false;

private:
    void write (const juce::Image& image, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        // A JUCE file stream continues at the end of an existing file. Without the deletion, a
        // second run would add the new picture behind the old one.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "could not write " << file.getFullPathName() << std::endl;
            failed = true;
        }
    }

    juce::File folder;
};

// Gives a button type's paintButton the plain function form that shootButton() takes, with the
// mouse-over flag always off. The cast is not checked at run time, so ButtonType has to be the
// button's real type.
template <typename ButtonType>
void paintPressed (juce::Button& button, juce::Graphics& g, bool down)
{
    static_cast<ButtonType&> (button).paintButton (g, false, down);
}

// A knob laid out as the main view lays out its large knobs.
struct KnobStand : public juce::Component
{
    KnobStand (FuzzBoxProcessor& processor, juce::LookAndFeel& knobLookAndFeel, const juce::String& paramId,
               const juce::String& caption)
    {
        knob.setup (*this, processor.apvts, paramId, caption, knobLookAndFeel, 20.0f);
        // The parts are centred and stacked without gaps: 17 + 118 + 17 = 152 across for the
        // slider, 13 + 126 + 13 = 152 for the value box, and 118 + 26 + 22 = 166 down.
        setSize (152, 166);
        knob.slider.setBounds (17, 0, 118, 118);
        knob.valueBox.setBounds (13, 118, 126, 26);
        knob.label.setBounds (0, 144, 152, 22);
    }

    // The look and feel belongs to the caller, so the slider lets go of it here, before the knob
    // is destroyed.
    ~KnobStand() override { knob.slider.setLookAndFeel (nullptr); }

    Knob knob;
};

// Takes the value in the parameter's own units, such as decibels or the index of a choice, and
// converts it to the 0 to 1 range that JUCE parameters use. The id has to exist, as the pointer is
// used unchecked. Callers take a picture straight afterwards with no message loop in between, so a
// widget has to follow the change during this call to appear with it.
void setParameter (FuzzBoxProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void knobs (Gallery& gallery, FuzzBoxProcessor& processor, CleanLookAndFeel& lookAndFeel)
{
    struct Shot
    {
        const char* paramId;
        const char* caption;
        float value;
        const char* name;
    };

    // The values cover both ends of the ranges and the points where the picture names expect no
    // arc: 0.5 for tone and 0 dB for volume.
    const Shot shots[] {
        { ParamIds::fuzz, "FUZZ", 0.0f, "knob-fuzz-0" },
        { ParamIds::fuzz, "FUZZ", 0.3f, "knob-fuzz-30" },
        { ParamIds::fuzz, "FUZZ", 1.0f, "knob-fuzz-100" },
        { ParamIds::tone, "TONE", 0.25f, "knob-tone-25-left-of-centre" },
        { ParamIds::tone, "TONE", 0.5f, "knob-tone-50-centre-no-arc" },
        { ParamIds::tone, "TONE", 0.75f, "knob-tone-75-right-of-centre" },
        { ParamIds::volume, "VOLUME", -36.0f, "knob-volume-min" },
        { ParamIds::volume, "VOLUME", 0.0f, "knob-volume-0db-no-arc" },
        { ParamIds::volume, "VOLUME", 12.0f, "knob-volume-max" },
        { ParamIds::gate, "GATE", -96.0f, "knob-gate-off" },
        { ParamIds::gate, "GATE", 0.0f, "knob-gate-closed" },
        { ParamIds::gateFloor, "FLOOR", -60.0f, "knob-floor-inf" },
    };

    for (const auto& shot : shots)
    {
        // Each picture gets a fresh stand, but the processor is shared, so the last value set for
        // a parameter stays for whatever is drawn later.
        KnobStand stand (processor, lookAndFeel, shot.paramId, shot.caption);
        setParameter (processor, shot.paramId, shot.value);
        gallery.shoot (stand, shot.name);
    }

    {
        KnobStand typing (processor, lookAndFeel, ParamIds::gate, "GATE");
        typing.knob.valueBox.showEditor();
        // The text editor exists only while the value box is being edited, hence the check for
        // null. The picture is taken with the typed text not yet confirmed.
        if (auto* editor = typing.knob.valueBox.getCurrentTextEditor())
            editor->insertTextAtCaret ("-42 dB");
        gallery.shoot (typing, "knob-gate-typing");
    }

    KnobStand wide (processor, lookAndFeel, ParamIds::mix, "MIX");
    // Overrides the stand's square slider bounds with an area wider than it is high.
    wide.knob.slider.setBounds (0, 0, 152, 100);
    gallery.shoot (wide, "knob-mix-non-square");
}

void toggles (Gallery& gallery, FuzzBoxProcessor& processor, CleanLookAndFeel& lookAndFeel)
{
    juce::ToggleButton toggle ("AUTO GAIN");
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setSize (116, 40);
    toggle.setToggleState (true, juce::dontSendNotification);
    gallery.shoot (toggle, "toggle-autogain-on");
    toggle.setToggleState (false, juce::dontSendNotification);
    gallery.shoot (toggle, "toggle-autogain-off");
    toggle.setSize (60, 40);
    gallery.shoot (toggle, "toggle-autogain-narrower-than-text");
    // The toggle is detached before it goes away, since JUCE expects no component to be using a
    // look and feel when that is destroyed.
    toggle.setLookAndFeel (nullptr);

    ModeSwitch modeSwitch (*processor.apvts.getParameter (ParamIds::mode));
    modeSwitch.setSize (134, 112);
    // The switch is moved through its parameter, not directly, so these pictures also depend on it
    // following the parameter. The narrow one below shows the last choice, index 2.
    for (int index = 0; index < 3; ++index)
    {
        setParameter (processor, ParamIds::mode, (float) index);
        gallery.shoot (modeSwitch, "mode-switch-" + juce::String (index));
    }
    modeSwitch.setSize (30, 112);
    gallery.shoot (modeSwitch, "mode-switch-narrow");

    EqSwitch eqSwitch ("Input EQ on");
    eqSwitch.setSize (34, 34);
    eqSwitch.setToggleState (true, juce::dontSendNotification);
    gallery.shoot (eqSwitch, "eq-switch-on");
    eqSwitch.setToggleState (false, juce::dontSendNotification);
    gallery.shoot (eqSwitch, "eq-switch-off");
}

void buttons (Gallery& gallery)
{
    BypassButton bypass;
    bypass.setSize (448, 60);
    gallery.shootButton (bypass, false, "bypass-fuzz-on", paintPressed<BypassButton>);
    gallery.shootButton (bypass, true, "bypass-fuzz-on-down", paintPressed<BypassButton>);
    bypass.setToggleState (true, juce::dontSendNotification);
    gallery.shootButton (bypass, false, "bypass-bypassed", paintPressed<BypassButton>);

    ResetButton reset;
    reset.setSize (84, 60);
    gallery.shootButton (reset, false, "reset", paintPressed<ResetButton>);
    gallery.shootButton (reset, true, "reset-down", paintPressed<ResetButton>);
    // The flag is set directly, without a click, and stays set, so the short button below is drawn
    // armed too.
    reset.undoArmed = true;
    gallery.shootButton (reset, false, "reset-undo-armed", paintPressed<ResetButton>);
    reset.setSize (84, 20);
    gallery.shootButton (reset, false, "reset-short", paintPressed<ResetButton>);

    LogoButton logo;
    logo.setSize (86, 76);
    gallery.shootButton (logo, false, "logo", paintPressed<LogoButton>);
    gallery.shootButton (logo, true, "logo-down", paintPressed<LogoButton>);
    logo.setSize (76, 68);
    gallery.shootButton (logo, false, "logo-small", paintPressed<LogoButton>);

    PlainLink link;
    auto linkFont = uiFont (18.0f);
    linkFont.setUnderline (true);
    // The false keeps the font at its height of 18 instead of fitting it to the height of the
    // link.
    link.setFont (linkFont, false, juce::Justification::horizontallyCentred);
    link.setColour (juce::HyperlinkButton::textColourId, Palette::ink);
    link.setSize (164, 26);
    gallery.shootButton (link, false, "donate-link", paintPressed<PlainLink>);

    // Both sides go through the same steps. The changes add up, so the short tab is drawn open and
    // with its equaliser off.
    for (const bool right : { false, true })
    {
        SideTab tab (right ? "OUTPUT EQ" : "INPUT EQ", right);
        const juce::String side = right ? "right" : "left";
        tab.setSize (34, 576);
        gallery.shootButton (tab, false, "tab-" + side + "-closed", paintPressed<SideTab>);
        tab.open = true;
        gallery.shootButton (tab, false, "tab-" + side + "-open", paintPressed<SideTab>);
        tab.eqOn = false;
        gallery.shootButton (tab, false, "tab-" + side + "-open-eq-off", paintPressed<SideTab>);
        tab.setSize (34, 150);
        gallery.shootButton (tab, false, "tab-" + side + "-short", paintPressed<SideTab>);
    }
}

void meters (Gallery& gallery)
{
    // The meter reads its peaks from a pair of atomics, so the test levels are stored there before
    // each update.
    std::atomic<float> peaks[2] {};
    const auto feed = [&peaks] (LevelMeter& meter, float left, float right, int channels)
    {
        peaks[0] = left;
        peaks[1] = right;
        meter.update (peaks, channels);
    };

    LevelMeter meter ("IN");
    meter.setSize (34, 316);
    gallery.shoot (meter, "meter-silent");

    // One loud update, then ten quieter ones: the left level drops from about 0.89 to 0.1 and the
    // right from about 0.40 to 0.03. The picture catches the bars after the drop, with the earlier
    // peak for the hold to show.
    feed (meter, juce::Decibels::decibelsToGain (-1.0f), juce::Decibels::decibelsToGain (-8.0f), 2);
    for (int i = 0; i < 10; ++i)
        feed (meter, juce::Decibels::decibelsToGain (-20.0f), juce::Decibels::decibelsToGain (-30.0f), 2);
    gallery.shoot (meter, "meter-falling-with-hold");

    feed (meter, 1.0f, 0.5f, 2);
    gallery.shoot (meter, "meter-clipped");

    LevelMeter mono ("OUT");
    mono.setSize (34, 316);
    // With a channel count of 1, the 0 given for the right side is only a filler.
    feed (mono, juce::Decibels::decibelsToGain (-24.0f), 0.0f, 1);
    gallery.shoot (mono, "meter-mono");

    LevelMeter low ("IN");
    low.setSize (34, 40);
    feed (low, 0.5f, 0.5f, 2);
    gallery.shoot (low, "meter-too-low-for-bars");
}

void panels (Gallery& gallery, FuzzBoxProcessor& processor, CleanLookAndFeel& lookAndFeel)
{
    EqPanel panel (processor.apvts, ParamIds::inPrefix, "INPUT EQ", "before the fuzz", lookAndFeel);
    panel.setSize (240, 576);
    gallery.shoot (panel, "eq-panel");

    // A high Q makes a narrow band and a low Q a wide one. The 0.4 set next stays for the
    // remaining panel pictures.
    setParameter (processor, ParamIds::inMidQ, 4.0f);
    gallery.shoot (panel, "eq-panel-narrow-mid");
    setParameter (processor, ParamIds::inMidQ, 0.4f);
    gallery.shoot (panel, "eq-panel-wide-mid");

    // Being off and being dimmed are separate states, so they are drawn together first and then
    // dimming alone. Dimming is lifted again before the panel is made too low for its knobs.
    panel.eqOn = false;
    panel.setDimmed (true);
    gallery.shoot (panel, "eq-panel-off-and-dimmed");
    panel.eqOn = true;
    gallery.shoot (panel, "eq-panel-dimmed-only");
    panel.setDimmed (false);

    panel.setSize (240, 200);
    gallery.shoot (panel, "eq-panel-too-low-for-knobs");
}

// The whole editor, opened at scale 1 (or less where the screen is too small).
void editor (Gallery& gallery)
{
    // A processor of its own keeps the values left by the widget pictures out of the editor. It is
    // declared before the window, which uses it and so has to be destroyed first.
    FuzzBoxProcessor processor;
    FuzzBoxEditor window (processor);

    gallery.shoot (window, "editor-no-panel", 1.0f);

    // The argument picks the side: false is the output panel, as the tooltip pictures below rely
    // on, and true the other one. Each call flips the panel, so the second pair of calls further
    // down closes both again.
    window.view.togglePanel (true);
    window.view.togglePanel (false);
    gallery.shoot (window, "editor-both-panels", 1.0f);

    setParameter (processor, ParamIds::bypass, 1.0f);
    gallery.shoot (window, "editor-both-panels-bypassed", 1.0f);
    setParameter (processor, ParamIds::bypass, 0.0f);

    window.view.togglePanel (true);
    window.view.togglePanel (false);
    setParameter (processor, ParamIds::gate, -50.0f);
    setParameter (processor, ParamIds::fuzz, 0.7f);
    setParameter (processor, ParamIds::tone, 0.35f);
    setParameter (processor, ParamIds::mode, 1.0f);
    processor.inputPeaks[0] = 0.3f;
    processor.inputPeaks[1] = 0.25f;
    processor.outputPeaks[0] = 1.0f;
    processor.outputPeaks[1] = 0.7f;
    // Timers need a running message loop and there is none here, so the timer's work is called by
    // hand to bring the peaks stored above into the meters.
    window.view.timerCallback();
    gallery.shoot (window, "editor-gate-on", 1.0f);

    setParameter (processor, ParamIds::bypass, 1.0f);
    gallery.shoot (window, "editor-gate-on-bypassed", 1.0f);

    setParameter (processor, ParamIds::bypass, 0.0f);
    gallery.shootTooltip (window, window.view.gateKnob.slider, "editor-tooltip-gate");
    gallery.shootTooltip (window, window.view.modeSwitch, "editor-tooltip-fuzz-type");
    gallery.shootTooltip (window, window.view.outputMeter, "editor-tooltip-output-meter");
    // The output panel is opened first so that its width knob has a place in the view for the
    // tooltip to point at, and closed again afterwards.
    window.view.togglePanel (false);
    gallery.shootTooltip (window, window.view.outputEqPanel.widthKnob.slider, "editor-tooltip-mid-width");
    window.view.togglePanel (false);

    // The actions are called directly in place of mouse clicks.
    window.view.resetButton.onClick();
    window.view.logo.onClick();
    gallery.shoot (window, "editor-after-reset-with-link", 1.0f);
    window.view.logo.onClick();

    // The oversampling quality: its menu on a right-click on the background, and the
    // marker while High is on.
    processor.setRealTimeQuality (OversamplingQuality::RealTime::high);
    processor.setOfflineQuality (OversamplingQuality::Offline::highest);
    gallery.shootMenu (window, window.view.createQualityMenu(), { 300, 300 }, "editor-quality-menu");
    gallery.shoot (window, "editor-quality-high", 1.0f);

    // The background's whole menu, and its factory presets' submenu with a preset loaded.
    const auto presetsOf = [&window]
    {
        // The submenu belongs to this local menu, which ends with the lambda, so it is returned as
        // a copy. Without an item named "Presets" the result is an empty menu.
        const auto menu = window.view.createContextMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Presets" && it.getItem().subMenu != nullptr)
                return *it.getItem().subMenu;
        return juce::PopupMenu();
    };
    gallery.shootMenu (window, window.view.createContextMenu(), { 300, 200 }, "editor-context-menu");
    // Kept in a variable because the iterator below refers to the menu's items. Running an item's
    // action does what choosing it would do; the menu is then built anew for the picture, so that
    // it reflects the loaded preset.
    const auto presets = presetsOf();
    for (juce::PopupMenu::MenuItemIterator it (presets); it.next();)
        if (it.getItem().text == "Singing Lead")
            it.getItem().action();
    gallery.shootMenu (window, presetsOf(), { 300, 40 }, "editor-presets-menu");
    gallery.shoot (window, "editor-preset-singing-lead", 1.0f);
}
}

int main (int argc, char** argv)
{
    // --readme FILE: also copy the editor with both panels open to FILE (the README's picture).
    const bool withReadmePicture = argc == 4 && juce::String (argv[2]) == "--readme";

    if (argc != 2 && ! withReadmePicture)
    {
        std::cerr << "usage: velmorant-gallery <output folder> [--readme <picture file>]" << std::endl;
        return 2;
    }

    // Has to exist before the first component or processor and outlive the last one, so it is
    // created here and lasts until main() returns.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // A relative path is taken from the current folder, while an absolute one is used as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto widgetFolder = folder.getChildFile ("widgets");
    const auto editorFolder = folder.getChildFile ("editor");
    widgetFolder.createDirectory();
    editorFolder.createDirectory();

    // Declared outside the block because its failed flag is read at the end. The processor and
    // look and feel inside the block are gone before the editor is opened.
    Gallery widgets (widgetFolder);
    {
        FuzzBoxProcessor processor;
        CleanLookAndFeel lookAndFeel;

        knobs (widgets, processor, lookAndFeel);
        toggles (widgets, processor, lookAndFeel);
        buttons (widgets);
        meters (widgets);
        panels (widgets, processor, lookAndFeel);
    }

    Gallery editorPictures (editorFolder);
    editor (editorPictures);

    std::cout << "pictures in " << widgetFolder.getFullPathName() << " and " << editorFolder.getFullPathName() << std::endl;

    if (withReadmePicture)
    {
        const auto picture = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        picture.getParentDirectory().createDirectory();

        // The copy relies on editor() having written a picture of exactly this name, so a change
        // of the name there has to be made here too.
        if (! editorFolder.getChildFile ("editor-both-panels.png").copyFileTo (picture))
        {
            std::cerr << "cannot write " << picture.getFullPathName() << std::endl;
            return 1;
        }
    }

    // A failure in either set of pictures gives 1, while a wrong command line has already returned
    // 2.
    return widgets.failed || editorPictures.failed ? 1 : 0;
}
