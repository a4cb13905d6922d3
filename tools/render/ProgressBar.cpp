/*
 * Redraws one terminal line as the percentage grows; update draws, and finish ends the line only
 * if something was drawn.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar()
    : enabled (isatty (fileno (stderr)) != 0),
      startMs (juce::Time::getMillisecondCounter())
{
}

void ProgressBar::update (double fraction)
{
    if (! enabled || juce::Time::getMillisecondCounter() - startMs < 1000)
        return;

    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    // Small blocks often give the same percentage again; skipping those saves terminal writes.
    if (percent == lastPercent)
        return;

    constexpr int width = 40;
    // At 57 % this is 57 * 40 / 100 = 22 marks, leaving 18 spaces.
    const int filled = percent * width / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), ' ').c_str(), percent);
    std::fflush (stderr);
    lastPercent = percent;
    shown = true;
}

void ProgressBar::finish()
{
    if (shown)
        std::fprintf (stderr, "\n");
    shown = false;
}
