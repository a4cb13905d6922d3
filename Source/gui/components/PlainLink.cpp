/*
 * Hands the drawing to JUCE's hyperlink button with the highlight flag forced to false.
 */
#include "PlainLink.h"

PlainLink::PlainLink()
    : juce::HyperlinkButton ("Donate: " + juce::String (donateText), juce::URL (donateUrl))
{
}

PlainLink::~PlainLink() = default;

void PlainLink::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    juce::HyperlinkButton::paintButton (g, false, shouldDrawButtonAsDown);
}
