/*
 * Paints an embedded image as a button, scaled to fit with its proportions kept. Pressing dims the
 * image and shrinks its box, while hovering changes nothing.
 */
#include "LogoButton.h"

#include <BinaryData.h>

namespace
{
    constexpr float pressedOpacity = 0.8f;
    constexpr float pressedInset = 1.5f;
}

LogoButton::LogoButton()
    : juce::Button ("Velmorant"),
      image (juce::ImageCache::getFromMemory (BinaryData::velmorant_logo_red_png,
                                              BinaryData::velmorant_logo_red_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
}

LogoButton::~LogoButton() = default;

void LogoButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (image.isNull())
        return;

    g.setOpacity (shouldDrawButtonAsDown ? pressedOpacity : 1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto target = shouldDrawButtonAsDown ? getLocalBounds().toFloat().reduced (pressedInset)
                                               : getLocalBounds().toFloat();
    g.drawImage (image, target, juce::RectanglePlacement::centred);
}
