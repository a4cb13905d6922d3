#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr, shown only on a terminal and only for renders
// that take longer than about a second.
class ProgressBar
{
public:
    ProgressBar();
    void update (double fraction);
    void finish();

private:
    bool enabled = false;
    bool shown = false;
    juce::uint32 startMs = 0;
    int lastPercent = -1;
};
