#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A single left click at a point of a component, as its mouseDown would receive it.
inline juce::MouseEvent makeClick (juce::Component& component, juce::Point<float> where)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, where, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, where, now, 1, false);
}
