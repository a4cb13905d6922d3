// Every text the editor shows: drawn in the editor's face, whole (no glyph missing,
// nothing wider than its box at scale 1) and vertically centred in its box.

#include "gui/CleanLookAndFeel.h"
#include "gui/GuiConstants.h"
#include "gui/PluginEditor.h"
#include "gui/UiTypeface.h"
#include "gui/components/LevelMeter.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <iostream>
#include <set>
#include <vector>

namespace
{
// Written as escaped bytes, so the string does not depend on the encoding the compiler assumes for
// the source.
const juce::String infinity = juce::String::fromUTF8 ("\xe2\x88\x9e");

// Remembers every glyph drawn through it, with its font and baseline, as it draws.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Still renders into the image, which the caller must supply.
    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    struct Glyph
    {
        juce::juce_wchar character;
        // The vertical translation of the glyph's transform, before any rounding to a pixel.
        float baseline;
        juce::Font font;
    };

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        // The glyph number is kept as the character, which holds for a face that numbers its
        // glyphs by character code; the outline lookups below rely on the same thing. The font is
        // read now because it belongs to the graphics state of this moment.
        glyphs.push_back ({ (juce::juce_wchar) glyphNumber, transform.mat12, getFont() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<Glyph> glyphs;
};

// The glyphs a component's own paint() draws, in its own coordinates.
std::vector<GlyphRecorder::Glyph> glyphsPaintedBy (juce::Component& component)
{
    // At least 1 by 1, so that a component with no size still gets a valid image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);
    // Called directly, so children are not painted and the origin is the component's own top left
    // corner.
    component.paint (g);
    return recorder.glyphs;
}

// The height of an H above its baseline. The letter is laid out with its baseline at 0 and y grows
// downwards, so the top of its outline is negative and the sign is turned.
float capHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return -outline.getBounds().getY();
}

// Where the middle of the capitals of a glyph lands on screen: the software renderer
// puts each baseline on a whole pixel.
float drawnCapCentre (const GlyphRecorder::Glyph& glyph)
{
    // For example, a baseline of 17.4 lands on 17; with capitals 12 high their middle is at 11.
    return (float) juce::roundToInt (glyph.baseline) - capHeight (glyph.font) * 0.5f;
}

// An editor on a real processor, with both EQ panels toggled and the gate set so that the knobs
// depending on it are there to measure. The helpers gather the texts the controls can show, and
// the tests measure or paint them.
class EditorTextTest : public ::testing::Test
{
protected:
    EditorTextTest()
    {
        editor.view.togglePanel (true);
        editor.view.togglePanel (false);
        set ("gate", -40.0f); // shows the release and floor knobs
        // Comes after the toggles, so that the editor takes the size the view has by then.
        editor.setSize (editor.view.getWidth(), editor.view.getHeight());
    }

    // Takes the value in the parameter's own units, such as -40 for the gate, and converts it to
    // the 0 to 1 range the host call expects. The id must name an existing parameter, as the
    // pointer is used unchecked.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The main knobs, then for each EQ panel its width knob and its array of knobs. A new knob on
    // the view has to be added here for the tests to cover its texts.
    std::vector<Knob*> knobs()
    {
        auto& v = editor.view;
        std::vector<Knob*> all { &v.fuzzKnob, &v.toneKnob, &v.volumeKnob, &v.gateKnob, &v.mixKnob, &v.releaseKnob, &v.floorKnob };
        for (auto* panel : { &v.inputEqPanel, &v.outputEqPanel })
        {
            all.push_back (&panel->widthKnob);
            for (auto& knob : panel->knobs)
                all.push_back (&knob);
        }
        return all;
    }

    // Every text a knob's value box can show, from one end of its travel to the other.
    static juce::StringArray valueTextsOf (Knob& knob)
    {
        // Samples 4001 positions, both ends included, through the slider's own mapping, so a
        // skewed range is followed as the user would drag it. Repeated texts are dropped, which
        // keeps the measuring short.
        juce::StringArray texts;
        constexpr int steps = 4000;
        for (int i = 0; i <= steps; ++i)
            texts.addIfNotAlreadyThere (knob.slider.getTextFromValue (knob.slider.proportionOfLengthToValue ((double) i / steps)));
        return texts;
    }

    // The peak numbers from -120 to +24 dB in steps of 0.01. Counting in whole hundredths keeps
    // the steps from drifting: -12000 becomes -120.0 exactly.
    static juce::StringArray meterNumbers()
    {
        juce::StringArray texts;
        for (int centiDb = -12000; centiDb <= 2400; ++centiDb)
            texts.addIfNotAlreadyThere (LevelMeter::holdText ((float) centiDb / 100.0f));
        return texts;
    }

    // Walks down the tree below parent, which is not itself examined. A child without a tooltip is
    // still searched, since its own children may have one.
    static void collectTooltips (juce::Component& parent, juce::StringArray& tips)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*> (child))
                if (client->getTooltip().isNotEmpty())
                    tips.add (client->getTooltip());
            collectTooltips (*child, tips);
        }
    }

    // The font the link draws with (the button keeps it to itself).
    juce::Font linkFont()
    {
        // Reads the font off the first glyph painted. If the link paints nothing, a default font
        // comes back.
        const auto glyphs = glyphsPaintedBy (editor.view.donateLink);
        return glyphs.empty() ? juce::Font() : glyphs.front().font;
    }

    // Gives the one shared instance, so its typeface pointer can be compared with those the fonts
    // hold.
    juce::SharedResourcePointer<UiTypeface> typeface;
    // Declared before the editor, which refers to it: members are destroyed in reverse order, so
    // the editor goes first.
    FuzzBoxProcessor processor;
    FuzzBoxEditor editor { processor };
};

// Compares typeface pointers, not names, so a substitute font of the same name would not pass. It
// covers label fonts, the text editor opened for typing, glyphs recorded while painting, and the
// tooltip.
TEST_F (EditorTextTest, EveryTextIsInTheEditorsFaceWhichHasAProperDescent)
{
    auto& v = editor.view;

    // With no embedded face there is no pointer to compare with, so the test is skipped rather
    // than failed.
    if (typeface->embedded == nullptr)
        GTEST_SKIP() << "the system's " << UiTypeface::systemName << " is installed and used";

    EXPECT_EQ (typeface->embedded->getName(), "Velmorant Condensed");

    const std::vector<std::pair<const char*, juce::Font>> fonts {
        { "uiFont", uiFont (18.0f) },
        { "knob caption", v.fuzzKnob.label.getFont() },
        { "value box", v.fuzzKnob.valueBox.getFont() },
        { "EQ value box", v.inputEqPanel.knobs[1].valueBox.getFont() },
    };

    for (const auto& [what, font] : fonts)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (font.getTypefacePtr(), typeface->embedded);
        // At a height of 18 the descent must exceed 3.6.
        EXPECT_GT (font.getDescent(), 0.2f * font.getHeight());
    }

    // Typing a value.
    v.fuzzKnob.valueBox.showEditor();
    // The text editor exists only while a value is being typed, so it is opened first and must be
    // checked before use.
    auto* textEditor = v.fuzzKnob.valueBox.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textEditor->getFont().getTypefacePtr(), typeface->embedded);
    // The argument discards what was typed, leaving the knob's value alone.
    v.fuzzKnob.valueBox.hideEditor (true);

    // Painted texts and tooltips carry the face too.
    for (juce::Component* c : { (juce::Component*) &v.modeSwitch, (juce::Component*) &v.bypassButton,
                                (juce::Component*) &v.resetButton, (juce::Component*) &v.inputMeter,
                                (juce::Component*) &v.inputTab, (juce::Component*) &v.inputEqPanel,
                                (juce::Component*) &v.donateLink })
    {
        const auto glyphs = glyphsPaintedBy (*c);
        // Without this a control that painted no text would pass, as the loop below would have
        // nothing to check.
        ASSERT_FALSE (glyphs.empty()) << c->getName();
        for (const auto& glyph : glyphs)
            EXPECT_EQ (glyph.font.getTypefacePtr(), typeface->embedded) << c->getName();
    }

    // The look and feel draws tooltips, not a component's paint(), so this one needs its own
    // recorder.
    juce::Image image (juce::Image::ARGB, 300, 100, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);
    v.lookAndFeel.drawTooltip (g, "Effect on/off", 300, 100);
    ASSERT_FALSE (recorder.glyphs.empty());
    EXPECT_EQ (recorder.glyphs.front().font.getTypefacePtr(), typeface->embedded);
}

// Gathers the texts, reduces them to their distinct characters and compares each outline with the
// one the face gives for a character it lacks.
TEST_F (EditorTextTest, TheFaceHasEveryCharacterTheEditorDraws)
{
    auto& v = editor.view;
    // Texts the controls paint themselves are repeated here by hand, so a change to one of them
    // has to be made here too.
    juce::StringArray texts { "GERMANIUM", "SILICON", "TUBE", "FUZZ ON", "BYPASSED", "RESET", "UNDO", "IN", "OUT",
                              "INPUT EQ", "OUTPUT EQ", "before the fuzz", "after the fuzz", "LOW", "MID", "HIGH", "TRIM",
                              v.autoGainButton.getButtonText(), v.donateLink.getButtonText(), "-" + infinity };

    for (auto* knob : knobs())
    {
        texts.add (knob->label.getText());
        texts.addArray (valueTextsOf (*knob));
    }

    texts.addArray (meterNumbers());
    collectTooltips (v, texts);

    std::set<juce::juce_wchar> characters;
    for (const auto& text : texts)
        for (auto c : text)
            characters.insert (c);

    ASSERT_TRUE (characters.count (infinity[0]) == 1) << "the floor knob no longer shows the infinity sign";

    // A character the face lacks is drawn as its box glyph, the outline of a code point no font has.
    auto face = uiFont (18.0f).getTypefacePtr();
    juce::Path missing;
    face->getOutlineForGlyph (0xFFFF, missing);
    // An empty outline would be useless for comparison: it would also match a space, which has
    // nothing to draw.
    ASSERT_FALSE (missing.isEmpty());

    for (auto c : characters)
    {
        juce::Path outline;
        face->getOutlineForGlyph ((int) c, outline);
        // Padded to four digits, so that A is reported as U+0041.
        EXPECT_FALSE (outline == missing) << "no glyph for U+" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
    }
}

// Collects a row per text with its measured width and the width it may take, then prints the table
// and checks it. Controls whose text can change are represented by their widest text.
TEST_F (EditorTextTest, EveryTextFitsTheWidthOfItsBoxAtScaleOne)
{
    auto& v = editor.view;

    // One text to check: width is what it needs in its font, box is what it has, both in pixels at
    // scale 1.
    struct Row
    {
        juce::String what, text;
        float width, box;
    };
    std::vector<Row> rows;

    const auto add = [&rows] (const juce::String& what, const juce::String& text, const juce::Font& font, float box)
    {
        rows.push_back ({ what, text, font.getStringWidthFloat (text), box });
    };

    // Widest by measured width, not by number of characters, as digits and letters differ. The
    // first of equals is kept, and an empty list gives an empty string.
    const auto widest = [] (const juce::StringArray& texts, const juce::Font& font)
    {
        juce::String result;
        for (const auto& text : texts)
            if (font.getStringWidthFloat (text) > font.getStringWidthFloat (result))
                result = text;
        return result;
    };

    // The label's width less its border, which is the room its text really has.
    const auto innerWidth = [] (const juce::Label& label)
    {
        return (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    };

    for (auto* knob : knobs())
    {
        // The part of the ID after the first colon names the knob in the table.
        const auto name = knob->valueBox.getComponentID().fromFirstOccurrenceOf (":", false, false);
        add (name + " caption", knob->label.getText(), knob->label.getFont(), innerWidth (knob->label));

        // A hidden value box shows no text, so it is left out.
        if (knob->valueBox.isVisible())
            add (name, widest (valueTextsOf (*knob), knob->valueBox.getFont()), knob->valueBox.getFont(), innerWidth (knob->valueBox));
    }

    // The mode switch and the auto-gain toggle put a 40 wide switch and a 9 gap beside
    // the text, and the toggle 2 more after the switch.
    for (const auto* type : { "GERMANIUM", "SILICON", "TUBE" })
        add ("fuzz type", type, uiFont (18.0f), (float) v.modeSwitch.getWidth() - 49.0f);

    add ("auto gain", v.autoGainButton.getButtonText(), uiFont (18.0f), (float) v.autoGainButton.getWidth() - 51.0f);

    // The bypass text sits inside the outline, inset by 4 when pressed.
    for (const auto* state : { "FUZZ ON", "BYPASSED" })
        add ("bypass", state, uiFont (29.0f), (float) v.bypassButton.getWidth() - 8.0f);

    for (const auto* state : { "RESET", "UNDO" })
        add ("reset", state, uiFont (18.0f), (float) v.resetButton.getWidth());

    add ("link", v.donateLink.getButtonText(), linkFont(), (float) v.donateLink.getWidth() - 2.0f);

    for (const auto* meter : { "IN", "OUT" })
        add ("meter", meter, uiFont (14.0f), (float) v.inputMeter.getWidth());

    add ("meter number", widest (meterNumbers(), uiFont (13.0f)), uiFont (13.0f), (float) v.inputMeter.getWidth());

    // The tab's text is drawn turned a quarter, so its width runs along the 240 span. The extra
    // kerning must be measured too: 0.08 of 17 is 1.36 per character, about 12 over the nine of
    // OUTPUT EQ.
    for (const auto* tab : { "INPUT EQ", "OUTPUT EQ" })
        add ("side tab", tab, uiFont (17.0f).withExtraKerningFactor (0.08f), 240.0f);

    // Panel header and row names: 12 margins either side, a 38 wide column for the names.
    const auto panelContent = (float) v.inputEqPanel.getWidth() - 24.0f;
    add ("EQ title", v.outputEqPanel.title, uiFont (21.0f), panelContent);
    for (auto* panel : { &v.inputEqPanel, &v.outputEqPanel })
        add ("EQ subtitle", panel->subtitle, uiFont (15.0f), panelContent);
    // The 38 is the column for row names, not the panel's width.
    for (const auto* row : { "LOW", "MID", "HIGH", "TRIM" })
        add ("EQ row", row, uiFont (17.0f), 38.0f);

    std::cout << "text widths at scale 1 (px), in " << uiFont (18.0f).getTypefaceName() << ":\n";
    for (const auto& row : rows)
    {
        // The widths set with setw last for one item only, so each column sets its own, while the
        // alignment and precision stay until changed.
        std::cout << "  " << std::left << std::setw (24) << row.what.toStdString() << std::setw (30)
                  << ("\"" + row.text + "\"").toStdString() << std::right << std::fixed << std::setprecision (1)
                  << std::setw (7) << row.width << " of " << std::setw (5) << row.box << "\n";
        // Does not stop at a failure, so the whole table is printed even when a text is too wide.
        EXPECT_LE (row.width, row.box) << row.what << ": \"" << row.text << "\"";
    }
}

// Tests the face's metrics first, then what the controls paint, so a failure shows whether the
// font or a control's layout is off.
TEST_F (EditorTextTest, EveryTextIsVerticallyCentredInItsBox)
{
    auto& v = editor.view;

    // The face's capitals sit in the middle of the line it is centred by.
    for (const float height : { 11.0f, 13.0f, 14.0f, 15.0f, 17.0f, 18.0f, 20.0f, 21.0f, 22.0f, 29.0f })
    {
        const auto font = uiFont (height);
        // Ascent less half the capitals' height is how far their middle lies below the top of the
        // line. At a height of 18 that must be 9, give or take 0.18.
        EXPECT_NEAR (font.getAscent() - capHeight (font) * 0.5f, height * 0.5f, 0.01f * height) << height;
    }

    // As drawn: the middle of the capitals within half a pixel of the middle of the box.
    struct Painted
    {
        // A control to paint and where the text should be centred. The centre is a function of the
        // glyph because one control may hold several texts, each in a box of its own.
        const char* what;
        juce::Component* component;
        std::function<float (const GlyphRecorder::Glyph&)> boxCentre;
    };

    // The returned function keeps a reference to the component, not a copy, so the component must
    // outlive it; here the fixture's editor owns them.
    const auto middle = [] (juce::Component& c) { return [&c] (const GlyphRecorder::Glyph&) { return (float) c.getHeight() * 0.5f; }; };
    // The switch stacks three names, and the row is found from the baseline. With rows 30 high, a
    // baseline at 50 falls in row 1, whose middle is 45.
    const float rowHeight = (float) v.modeSwitch.getHeight() / 3.0f;
    const float meterHeight = (float) v.inputMeter.getHeight();

    // In the meter's entry the font height tells the two texts apart: above 13.5 it is the caption
    // in size 14, centred 8 above the bottom, otherwise the number in size 13, centred 24 above.
    std::vector<Painted> painted {
        { "auto gain", &v.autoGainButton, middle (v.autoGainButton) },
        { "bypass", &v.bypassButton, middle (v.bypassButton) },
        { "link", &v.donateLink, middle (v.donateLink) },
        { "fuzz types", &v.modeSwitch, [rowHeight] (const auto& glyph) { return (std::floor (glyph.baseline / rowHeight) + 0.5f) * rowHeight; } },
        { "reset", &v.resetButton, [&v] (const auto&) { return (float) v.resetButton.getHeight() - 12.0f; } },
        // Caption in the bottom 16, number in the 16 above.
        { "meter", &v.inputMeter, [meterHeight] (const auto& glyph) { return meterHeight - (glyph.font.getHeight() > 13.5f ? 8.0f : 24.0f); } },
        // Drawn turned a quarter; the middle of the text's box is half the 240 span down.
        { "side tab", &v.inputTab, [] (const auto&) { return 120.0f; } },
    };

    for (auto* knob : knobs())
    {
        painted.push_back ({ "caption", &knob->label, middle (knob->label) });
        // Only visible value boxes are painted.
        if (knob->valueBox.isVisible())
            painted.push_back ({ "value", &knob->valueBox, middle (knob->valueBox) });
    }

    for (const auto& p : painted)
    {
        const auto glyphs = glyphsPaintedBy (*p.component);
        // Stops the test when nothing was painted, since the loop over glyphs would then pass
        // unnoticed.
        ASSERT_FALSE (glyphs.empty()) << p.what;

        for (const auto& glyph : glyphs)
            EXPECT_NEAR (drawnCapCentre (glyph), p.boxCentre (glyph), 0.5f)
                << p.what << " \"" << juce::String::charToString (glyph.character) << "\" at baseline " << glyph.baseline;
    }

    // The panel's title and subtitle: 28 and 18 high under an 8 margin.
    for (const auto& glyph : glyphsPaintedBy (v.inputEqPanel))
    {
        // The font size identifies the text: 21 for the title and 15 for the subtitle. Glyphs of
        // other sizes, such as the row names in 17, are passed over.
        if (glyph.font.getHeight() == 21.0f)
        {
            // The title's middle is 8 + 28 / 2 = 22 down.
            EXPECT_NEAR (drawnCapCentre (glyph), 8.0f + 14.0f, 0.5f) << "title";
        }
        else if (glyph.font.getHeight() == 15.0f)
        {
            // Below the margin and the title, half of 18 further: 8 + 28 + 9 = 45.
            EXPECT_NEAR (drawnCapCentre (glyph), 8.0f + 28.0f + 9.0f, 0.5f) << "subtitle";
        }
    }
}

// For the thickness to reach one pixel the descent must be at least 3.34 or so.
TEST_F (EditorTextTest, TheLinkIsUnderlined)
{
    EXPECT_TRUE (linkFont().isUnderlined());

    // The underline is drawn 0.3 of the descent thick: at least a pixel.
    EXPECT_GE (linkFont().getDescent() * 0.3f, 1.0f);
}

// Collects the controls that have a tooltip, places each tip as the look and feel would, and
// checks that it avoids its control and stays inside the view.
TEST_F (EditorTextTest, TooltipsNeverCoverTheControlTheyDescribe)
{
    auto& v = editor.view;
    const auto area = v.getLocalBounds();

    std::vector<juce::Component*> controls;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*> (child); client != nullptr && client->getTooltip().isNotEmpty())
                controls.push_back (child);
            collect (*child);
        }
    };
    collect (v);
    // Guards against a search that finds too little and lets the loop below pass with hardly
    // anything checked.
    ASSERT_GE (controls.size(), 12u);

    for (auto* control : controls)
    {
        // Brought into the view's coordinates, since a nested control's own bounds are relative to
        // its parent and could not be compared with area.
        const auto controlArea = v.getLocalArea (control, control->getLocalBounds());
        // The cast cannot give null here, as collect kept only components for which it succeeded.
        const auto tipArea = CleanLookAndFeel::placeTooltip (CleanLookAndFeel::tooltipSize (dynamic_cast<juce::TooltipClient*> (control)->getTooltip()),
                                                             controlArea, area);
        SCOPED_TRACE (dynamic_cast<juce::TooltipClient*> (control)->getTooltip());
        // Touching edges do not count as overlap, so a tip may sit directly against its control.
        EXPECT_FALSE (tipArea.intersects (controlArea)) << tipArea.toString() << " over " << controlArea.toString();
        // Checked together with the line above, as a tip could avoid its control simply by leaving
        // the view.
        EXPECT_TRUE (area.contains (tipArea)) << tipArea.toString();
    }
}
}
