/*
 * Connects a slider, its editable read-out and a parameter. After setup(), slider changes refresh
 * the text through showValue(), while edited text goes through commitTypedValue(), which parses it
 * in the parameter's unit and moves the slider. The slider is the one source of the displayed
 * value, so rejected or limited input is replaced by what really applies.
 */
#include "Knob.h"

#include "../CleanLookAndFeel.h"
#include "../GuiConstants.h"
#include "plugin/Parameters.h"

namespace
{
    constexpr float valueFontExtra = 2.0f;
    constexpr double arcFromCentre = 0.5;

    // Applies a typed text to the slider as one complete gesture, then shows the
    // slider's value again (also when the text was rejected).
    void commitTypedValue (Knob& knob, ValueBox::Unit unit)
    {
        if (const auto typed = ValueBox::parse (knob.valueBox.getText(), unit))
        {
            // Brackets the change with drag start and end, which the attachment passes on as one
            // parameter gesture. The synchronous notification below keeps the change inside that
            // bracket.
            const juce::Slider::ScopedDragNotification gesture (knob.slider);
            knob.slider.setValue (juce::jlimit (knob.slider.getMinimum(), knob.slider.getMaximum(), *typed),
                                  juce::sendNotificationSync);
        }

        knob.showValue();
    }
}

void Knob::setup (juce::Component& parent, juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                  const juce::String& labelText, juce::LookAndFeel& lookAndFeel, float fontSize)
{
    // May be empty for an ID without a declaration; typed values are then read as plain numbers.
    const auto description = Parameters::describeControl (paramId);
    const auto unit = description ? unitFor (description->format) : ValueBox::Unit::Plain;

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (&lookAndFeel);
    parent.addAndMakeVisible (slider);

    valueBox.setComponentID ("value:" + paramId);
    valueBox.setFont (uiFont (fontSize + valueFontExtra));
    parent.addAndMakeVisible (valueBox);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Palette::caption);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setFont (uiFont (fontSize));
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);

    // Gives the slider the parameter's range, value and text conversion, so everything below that
    // reads the slider has to come after it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);

    // getDefaultValue() is normalised to 0 to 1, whereas the slider works in the parameter's own
    // units.
    if (auto* parameter = state.getParameter (paramId))
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    if (description && description->neutralAtCentre)
    {
        slider.getProperties().set (CleanLookAndFeel::arcFromProperty, arcFromCentre);
    }
    else if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        // The arc starts where zero lies on the slider's travel: a linear range of -20 to 60 gives
        // 0.25. A range that does not cross zero leaves the property unset.
        slider.getProperties().set (CleanLookAndFeel::arcFromProperty,
                                    (double) (float) slider.valueToProportionOfLength (0.0));
    }

    // Both handlers capture `this`, which stays valid because a Knob can be neither copied nor
    // moved.
    slider.onValueChange = [this] { showValue(); };
    valueBox.onTextChange = [this, unit] { commitTypedValue (*this, unit); };

    showValue();
}

ValueBox::Unit Knob::unitFor (ParameterFormats::Format format) noexcept
{
    using Format = ParameterFormats::Format;

    switch (format)
    {
        case Format::percent:       return ValueBox::Unit::Percent;
        case Format::signedDb:      return ValueBox::Unit::Decibels;
        case Format::frequency:     return ValueBox::Unit::Hertz;
        case Format::gateThreshold: return ValueBox::Unit::GateThreshold;
        case Format::q:             return ValueBox::Unit::Plain;
        case Format::release:       return ValueBox::Unit::Milliseconds;
        case Format::floor:         return ValueBox::Unit::GateFloor;
    }

    // Reached for a value outside the listed formats; without a default case the compiler can warn
    // when a new format is not handled.
    return ValueBox::Unit::Plain;
}

void Knob::showValue()
{
    // Sent without notification, as onTextChange would otherwise treat the refreshed text as typed
    // input and set the slider again.
    valueBox.setText (slider.getTextFromValue (slider.getValue()), juce::dontSendNotification);
}
