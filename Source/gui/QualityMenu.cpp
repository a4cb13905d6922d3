/*
 * Builds the menu from the processor's present settings and gives each choice a callback that
 * writes back to the processor. The ticks are a snapshot taken in create(), so a menu has to be
 * built anew to show a later change. The factors come from the processor in both the menu and the
 * marker.
 */
#include "QualityMenu.h"

#include "plugin/PluginProcessor.h"

namespace QualityMenu
{
namespace
{
    juce::String factorText (const FuzzBoxProcessor& processor, OversamplingQuality::Level level)
    {
        return juce::String (processor.getOversamplingFactor (level)) + juce::String::fromUTF8 ("\xc3\x97");
    }
}

juce::PopupMenu create (FuzzBoxProcessor& processor, std::function<void()> onChange)
{
    using namespace OversamplingQuality;
    const auto realTime = processor.getRealTimeQuality();
    const auto offline = processor.getOfflineQuality();
    // The callbacks keep this pointer, so the processor must outlive the menu and its pending
    // choice.
    auto* owner = &processor;

    // Returns the callback for one item. The type of `quality` picks the setter at compile time,
    // so one lambda serves both sections.
    const auto choose = [owner, onChange] (auto quality)
    {
        return [owner, onChange, quality]
        {
            if constexpr (std::is_same_v<decltype (quality), RealTime>)
                owner->setRealTimeQuality (quality);
            else
                owner->setOfflineQuality (quality);

            // Calling an empty std::function would throw, so onChange may be left empty.
            if (onChange)
                onChange();
        };
    };

    juce::PopupMenu menu;
    menu.addSectionHeader ("Oversampling");
    menu.addItem ("Standard (" + factorText (processor, Level::standard) + ")", true, realTime == RealTime::standard,
                  choose (RealTime::standard));
    menu.addItem ("High (" + factorText (processor, Level::high) + ")", true, realTime == RealTime::high,
                  choose (RealTime::high));
    menu.addSectionHeader ("Offline renders");
    menu.addItem ("As in real time", true, offline == Offline::asRealTime, choose (Offline::asRealTime));
    menu.addItem ("Highest (" + factorText (processor, Level::highest) + ")", true, offline == Offline::highest,
                  choose (Offline::highest));
    return menu;
}

juce::String markerText (const FuzzBoxProcessor& processor)
{
    if (processor.getRealTimeQuality() != OversamplingQuality::RealTime::high)
        return {};

    return "HQ " + factorText (processor, OversamplingQuality::Level::high);
}
}
