// Cost of drawing the editor and of opening it, as the message thread pays it.

#include "gui/GuiConstants.h"
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One full repaint of the main view into a software image at a scale factor
// (argument: scale in percent; second argument: number of open EQ panels).
void viewRepaint (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 100.0f;
    const auto openPanels = state.range (1);

    FuzzBoxProcessor processor;
    FuzzBoxView view (processor);
    if (openPanels > 0)
        view.togglePanel (true);
    if (openPanels > 1)
        view.togglePanel (false);

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale),
                       juce::roundToInt ((float) view.getHeight() * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

// Creating the editor (view, controls, attachments, window fit) and deleting it.
void openEditor (benchmark::State& state)
{
    FuzzBoxProcessor processor;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        benchmark::DoNotOptimize (editor.get());
    }
}

// Opening the editor and drawing its first frame.
void openEditorAndPaint (benchmark::State& state)
{
    FuzzBoxProcessor processor;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
}

BENCHMARK (viewRepaint)->ArgNames ({ "scalePercent", "panels" })->Args ({ 100, 0 })->Args ({ 200, 0 })->Args ({ 100, 2 })->Args ({ 200, 2 })->Unit (benchmark::kMillisecond);
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditorAndPaint)->Unit (benchmark::kMillisecond);
