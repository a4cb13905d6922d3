/*
 * Builds the menu by going through the whole preset list once per fuzz type, so presets keep their
 * list order under each header.
 */
#include "PresetMenu.h"

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

namespace PresetMenu
{
juce::PopupMenu create (juce::AudioProcessor& processor, std::function<void()> onChange)
{
    juce::PopupMenu menu;
    auto* owner = &processor;

    for (const auto& type : Parameters::modeNames())
    {
        menu.addSectionHeader (type);

        for (const auto& preset : FactoryPresets::all())
        {
            if (preset.type != type)
                continue;

            // The action runs after this function returns, so the processor and the preset list
            // must outlive the menu.
            const auto* chosen = &preset;
            menu.addItem (preset.name, true, FactoryPresets::isCurrent (processor, preset), [owner, chosen, onChange]
            {
                FactoryPresets::apply (*owner, *chosen);
                if (onChange)
                    onChange();
            });
        }
    }

    return menu;
}
}
