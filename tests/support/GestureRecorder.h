#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Records what a host would see of the processor's parameters: gesture begins
// and ends and value changes, per parameter index, in order.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind { begin, value, end };
        Kind kind;
        int index;
        float normalisedValue;
    };

    explicit GestureRecorder (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear() { events.clear(); }

    int count (Event::Kind kind, int index = -1) const
    {
        int n = 0;
        for (const auto& e : events)
            if (e.kind == kind && (index < 0 || e.index == index))
                ++n;
        return n;
    }

    // True when every value change of `index` lies inside a begin ... end pair and
    // every pair holds exactly one value change.
    bool onlyCompleteGesturesWithOneValue (int index) const
    {
        bool open = false;
        int valuesInGesture = 0;

        for (const auto& e : events)
        {
            if (e.index != index)
                continue;

            if (e.kind == Event::begin)
            {
                if (open)
                    return false;
                open = true;
                valuesInGesture = 0;
            }
            else if (e.kind == Event::value)
            {
                if (! open)
                    return false;
                ++valuesInGesture;
            }
            else
            {
                if (! open || valuesInGesture != 1)
                    return false;
                open = false;
            }
        }

        return ! open;
    }

    std::vector<Event> events;

private:
    void parameterValueChanged (int index, float newValue) override
    {
        events.push_back ({ Event::value, index, newValue });
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? Event::begin : Event::end, index, 0.0f });
    }

    juce::AudioProcessor& processor;
};
