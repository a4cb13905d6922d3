/*
 * Builds an EqPanel on a real processor and checks its pixel layout, parameter bindings, fading
 * and the bell drawn beside its middle row. Tests change the processor's parameters or the panel's
 * size, then read the panel's controls directly. The expected bounds hold only for the size set
 * just before. The curve test renders the panel to an image and measures the ink.
 */
#include "gui/CleanLookAndFeel.h"
#include "gui/components/EqPanel.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class EqPanelTest : public ::testing::Test
{
protected:
    std::vector<juce::Component*> knobParts()
    {
        std::vector<juce::Component*> parts;
        // The casts give the braced list one element type; the three parts have different classes,
        // so its type could not be deduced otherwise.
        for (auto* knob : allKnobs())
            for (juce::Component* c : { (juce::Component*) &knob->slider, (juce::Component*) &knob->valueBox, (juce::Component*) &knob->label })
                parts.push_back (c);
        return parts;
    }

    std::vector<Knob*> allKnobs()
    {
        // The width knob is a member of its own, so loops over panel.knobs leave it out.
        std::vector<Knob*> knobs { &panel.widthKnob };
        for (auto& knob : panel.knobs)
            knobs.push_back (&knob);
        return knobs;
    }

    // Declaration order matters: the panel is built from the processor and the look-and-feel, so
    // it must come last and be destroyed first.
    FuzzBoxProcessor processor;
    CleanLookAndFeel lookAndFeel;
    EqPanel panel { processor.apvts, "in", "INPUT EQ", "before the fuzz", lookAndFeel };
};

using Rect = juce::Rectangle<int>;

TEST_F (EqPanelTest, LayoutOfAFullHeightPanel)
{
    panel.setSize (240, 576);

    // 68 of the 576 pixels lie outside the four rows, so a row is (576 - 68) / 4 = 127 high: 60,
    // 187, 314, and 441 for the level knob.
    const int rowTops[] { 60, 187, 314 };
    for (int band = 0; band < 3; ++band)
    {
        SCOPED_TRACE (band);
        const int sliderY = rowTops[band] + 6;
        auto& gain = panel.knobs[2 * band];
        auto& frequency = panel.knobs[2 * band + 1];

        EXPECT_EQ (gain.slider.getBounds(), Rect (52, sliderY, 66, 66));
        EXPECT_EQ (frequency.slider.getBounds(), Rect (160, sliderY, 66, 66));
        EXPECT_EQ (gain.valueBox.getBounds(), Rect (50, sliderY + 66, 70, 19));
        EXPECT_EQ (frequency.valueBox.getBounds(), Rect (158, sliderY + 66, 70, 19));
        EXPECT_EQ (gain.label.getBounds(), Rect (50, sliderY + 85, 70, 16));
        EXPECT_EQ (frequency.label.getBounds(), Rect (158, sliderY + 85, 70, 16));
    }

    // Centred at y = 226 like the sliders of the middle row (193 + 33), in the gap between them.
    EXPECT_EQ (panel.widthKnob.slider.getBounds(), Rect (122, 209, 34, 34));
    EXPECT_EQ (panel.widthKnob.label.getBounds(), Rect (122, 243, 34, 15));
    EXPECT_EQ (panel.knobs[6].slider.getBounds(), Rect (106, 447, 66, 66));
    EXPECT_EQ (panel.knobs[6].valueBox.getBounds(), Rect (76, 513, 126, 19));
    EXPECT_EQ (panel.knobs[6].label.getBounds(), Rect (50, 532, 178, 16));
    EXPECT_EQ (panel.getMidCurveArea(), Rect (12, 251, 33, 20));
}

TEST_F (EqPanelTest, KnobsAreBoundToThePrefixedParametersWithTheirCaptions)
{
    const char* ids[] { "inLowGain", "inLowFreq", "inMidGain", "inMidFreq", "inHighGain", "inHighFreq", "inLevel" };
    const char* captions[] { "GAIN", "FREQ", "GAIN", "FREQ", "GAIN", "FREQ", "LEVEL" };

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (ids[i]);
        EXPECT_EQ (panel.knobs[i].valueBox.getComponentID(), juce::String ("value:") + ids[i]);
        EXPECT_EQ (panel.knobs[i].label.getText(), captions[i]);

        auto* parameter = processor.apvts.getParameter (ids[i]);
        // The slider and its text must have followed when this call returns; no message loop runs
        // before the checks.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_FLOAT_EQ ((float) panel.knobs[i].slider.getValue(), parameter->convertFrom0to1 (0.25f));
        EXPECT_EQ (panel.knobs[i].valueBox.getText(), parameter->getCurrentValueAsText());
    }

    EXPECT_EQ (panel.widthKnob.slider.getComponentID(), "knob:inMidQ");
    EXPECT_EQ (panel.widthKnob.label.getText(), "Q");
    EXPECT_FALSE (panel.widthKnob.valueBox.isVisible());
}

TEST_F (EqPanelTest, APanelTooLowForKnobsStillPlacesEverythingWithoutNegativeSizes)
{
    // Rows come to 33 and 32 pixels at heights 200 and 196. Below 68 the space left for rows is
    // negative, which must not reach a width or height.
    for (const int height : { 200, 196, 60, 10, 0 })
    {
        SCOPED_TRACE (height);
        panel.setSize (240, height);

        for (auto* part : knobParts())
        {
            EXPECT_GE (part->getWidth(), 0);
            EXPECT_GE (part->getHeight(), 0);
        }

        for (auto& knob : panel.knobs)
            EXPECT_EQ (knob.slider.getWidth(), 0); // rows of 45 pixels or less leave no room for a knob

        EXPECT_FALSE (panel.widthKnob.valueBox.isVisible());

        // An image needs at least one pixel each way, even for the panel of height 0.
        juce::Image image (juce::Image::ARGB, 240, juce::jmax (height, 1), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }

    panel.setSize (240, 16 + 52 + 4 * 46); // rows of 46: knobs of 1 pixel
    EXPECT_EQ (panel.knobs[0].slider.getWidth(), 1);
}

TEST_F (EqPanelTest, DimmingFadesEveryKnobPartButNotTheTexts)
{
    panel.setSize (240, 576);

    panel.setDimmed (true);
    for (auto* part : knobParts())
        EXPECT_FLOAT_EQ (part->getAlpha(), 107.0f / 255.0f);

    panel.setDimmed (false);
    for (auto* part : knobParts())
        EXPECT_EQ (part->getAlpha(), 1.0f);

    panel.eqOn = false; // the EQ being off alone fades only the panel's own texts
    for (auto* part : knobParts())
        EXPECT_EQ (part->getAlpha(), 1.0f);
}

// Column 12 + 33 * u of the mid icon: the lowest inked row tells how high the bell is there.
int bellTopAt (EqPanel& panel, float u)
{
    const auto area = panel.getMidCurveArea();
    const auto image = panel.createComponentSnapshot (area);
    const int x = juce::roundToInt (33.0f * u);

    // Scans downwards, so a smaller result means a higher bell; a column without dark ink gives
    // the image height, below every curve.
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getBrightness() < 0.5f)
            return y;

    return image.getHeight();
}

TEST_F (EqPanelTest, TheMidIconNarrowsAsTheWidthKnobTurnsLeft)
{
    panel.setSize (240, 576);
    auto* width = processor.apvts.getParameter ("inMidQ");

    width->setValueNotifyingHost (1.0f); // widest (Q 0.4)
    const int wide = bellTopAt (panel, 0.25f);
    width->setValueNotifyingHost (0.5f); // Q 0.8: s = 0.125
    const int middle = bellTopAt (panel, 0.25f);
    width->setValueNotifyingHost (0.0f); // narrowest (Q 4)
    const int narrow = bellTopAt (panel, 0.25f);

    EXPECT_LT (wide, middle);
    EXPECT_LT (middle, narrow);

    // Q 0.8 at u = 0.25: v = 1 / (1 + 2^2.6) = 0.142, so y = 18.5 - 16.5 * 0.142 = 16.2 within the area.
    EXPECT_NEAR (middle, 16, 1);
    // Still at the narrowest setting. At the centre v = 1, so y = 18.5 - 16.5 = 2, with one pixel
    // to spare.
    EXPECT_LE (bellTopAt (panel, 0.5f), 3); // the top of the bell at the centre
}
}
