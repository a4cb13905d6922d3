#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class FuzzBoxProcessor;

// The oversampling quality's menu, which the main view opens on a right-click on its
// background: the real-time choice and the offline one, each with the factor it runs
// at for the current sample rate, the current ones ticked. Choosing an item sets the
// processor's quality (saved with the project) and then calls onChange.
namespace QualityMenu
{
    juce::PopupMenu create (FuzzBoxProcessor& processor, std::function<void()> onChange);

    // The marker's text while High is on in real time ("HQ 16x"); empty otherwise.
    juce::String markerText (const FuzzBoxProcessor& processor);
}
