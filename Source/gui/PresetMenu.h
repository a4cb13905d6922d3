#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The factory presets' menu, a submenu of the main view's background menu: the presets
// under a header per fuzz type, in the types' order, the one the parameters stand at
// now ticked. Choosing one sets the parameters it changes, each in a gesture of its own,
// and then calls onChange; the window, the panels, the quality and the bypass switch
// stay as they are.
namespace PresetMenu
{
    juce::PopupMenu create (juce::AudioProcessor& processor, std::function<void()> onChange);
}
