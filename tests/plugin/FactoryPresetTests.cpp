// The factory presets: the table compiled into the plug-in, what restoring a preset's
// block changes, and the sound of every preset measured from outside on the demo riff
// (velmorant-riff's, 26 s): as loud as the input with the auto gain on, no clipping at
// -6 dBFS peak input, and no two alike by their long-term spectra.

#include "support/ChainHarness.h"

#include "plugin/FactoryPresets.h"
#include "plugin/OversamplingQuality.h"
#include "plugin/Parameters.h"
#include "plugin/StateIO.h"
#include "riff/RiffSynth.h"

#include <gtest/gtest.h>
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double riffSeconds = 26.0;

const std::vector<FactoryPreset>& presets() { return FactoryPresets::all(); }

float valueOf (FuzzBoxProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// The table's own value for a parameter of a preset, or the parameter's default.
float tableValue (FuzzBoxProcessor& processor, const FactoryPreset& preset, const juce::String& id)
{
    if (id == ParamIds::mode)
        return (float) Parameters::modeNames().indexOf (preset.type);
    for (const auto& [settingId, value] : preset.settings)
        if (settingId == id)
            return value;
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}
}

// Sixteen or more presets, every type among them, each with a name, a line of description
// and only settings the processor has, inside their ranges and away from their defaults.
TEST (FactoryPresets, TableIsCompleteAndNamesOnlyRealSettings)
{
    FuzzBoxProcessor processor;
    ASSERT_GE (presets().size(), 16u);
    EXPECT_TRUE (FactoryPresets::check (presets(), processor).wasOk()) << FactoryPresets::check (presets(), processor).getErrorMessage();

    std::set<juce::String> types;
    for (const auto& preset : presets())
    {
        types.insert (preset.type);
        EXPECT_LE (preset.name.length(), 20) << preset.name;
        EXPECT_LE (preset.description.length(), 100) << preset.name;
        // Each keeps the auto gain on, which the loudness promise below depends on.
        for (const auto& [id, value] : preset.settings)
            EXPECT_NE (id, ParamIds::autoGain) << preset.name;
    }
    EXPECT_EQ (types.size(), (size_t) Parameters::modeNames().size());
}

TEST (FactoryPresets, TableReaderRejectsBrokenTablesWithTheLine)
{
    FuzzBoxProcessor processor;
    std::vector<FactoryPreset> read;

    const std::pair<const char*, const char*> broken[] = {
        { "fuzz = 0.5\n", "line 1: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = loud\n", "line 4: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = 0.5-0.2\n", "line 4: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = 1.2.3\n", "line 4: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = 1e99999999999\n", "line 4: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = .\n", "line 4: " },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz\n", "line 4: " },
        { "preset = A\ndescription = d\n", "needs a type" },
    };
    for (const auto& [table, message] : broken)
    {
        const auto result = FactoryPresets::parse (table, read);
        EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (message)) << table << result.getErrorMessage();
    }

    const std::pair<const char*, const char*> wrong[] = {
        { "preset = A\ntype = Valve\ndescription = d\n", "unknown type" },
        { "preset = A\ntype = Tube\ndescription = d\nfuzzz = 0.5\n", "not a parameter" },
        { "preset = A\ntype = Tube\ndescription = d\nbypass = 1\n", "not a parameter" },
        { "preset = A\ntype = Tube\ndescription = d\nfuzz = 1.5\n", "outside" },
        { "preset = A\ntype = Tube\ndescription = d\ntone = 0.5\n", "at its default" },
        { "preset = A/B\ntype = Tube\ndescription = d\n", "name of letters" },
        { "preset = A\ntype = Tube\ndescription = d\npreset = a\ntype = Tube\ndescription = e\n", "taken" },
    };
    for (const auto& [table, message] : wrong)
    {
        ASSERT_TRUE (FactoryPresets::parse (table, read).wasOk()) << table;
        const auto result = FactoryPresets::check (read, processor);
        EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (message)) << table << result.getErrorMessage();
    }
}

// A preset's block sets every parameter as the table says and nothing else: the window's
// scale, the open panels, the quality and the bypass switch stay; the marker does not stay
// in the state, so a project saved afterwards restores in full as before.
TEST (FactoryPresets, PresetBlockSetsTheSoundOnly)
{
    FuzzBoxProcessor processor;
    processor.apvts.state.setProperty ("uiScale", 1.5, nullptr);
    processor.apvts.state.setProperty ("inputEqOpen", true, nullptr);
    processor.setRealTimeQuality (OversamplingQuality::RealTime::high);
    processor.setOfflineQuality (OversamplingQuality::Offline::highest);
    auto* bypass = processor.apvts.getParameter (ParamIds::bypass);
    bypass->setValueNotifyingHost (1.0f);
    processor.apvts.getParameter ("inHighGain")->setValueNotifyingHost (0.9f);

    for (const auto& preset : presets())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto block = FactoryPresets::stateBlock (preset);
        ASSERT_TRUE (processor.restoreState (block.getData(), (int) block.getSize()));

        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            if (id != ParamIds::bypass)
            {
                EXPECT_NEAR (valueOf (processor, id), tableValue (processor, preset, id), 1e-4) << id;
            }
        }

        EXPECT_EQ ((double) processor.apvts.state.getProperty ("uiScale"), 1.5);
        EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("inputEqOpen"));
        EXPECT_FALSE (processor.apvts.state.hasProperty ("outputEqOpen"));
        EXPECT_EQ (processor.getRealTimeQuality(), OversamplingQuality::RealTime::high);
        EXPECT_EQ (processor.getOfflineQuality(), OversamplingQuality::Offline::highest);
        EXPECT_EQ (valueOf (processor, ParamIds::bypass), 1.0f);
        EXPECT_FALSE (processor.apvts.state.hasProperty (StateIO::factoryPresetProperty));
    }

    // The same block without its marker restores in full, as any saved block does.
    const auto* preset = FactoryPresets::find ("Doom Gate");
    ASSERT_NE (preset, nullptr);
    FuzzBoxProcessor source;
    FactoryPresets::apply (source, *preset);
    juce::MemoryBlock plain;
    source.getStateInformation (plain);
    ASSERT_TRUE (processor.restoreState (plain.getData(), (int) plain.getSize()));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("uiScale"));
    EXPECT_EQ (processor.getRealTimeQuality(), OversamplingQuality::RealTime::standard);
    EXPECT_EQ (valueOf (processor, ParamIds::bypass), 0.0f);
}

// A preset's block as this release writes it ("Doom Gate"), kept as a fixture: presets
// installed by this release still set only the sound in a later one.
TEST (FactoryPresets, PresetBlockOfThisReleaseStillSetsTheSoundOnly)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (VELMORANT_TEST_DATA_DIR).getChildFile ("state/factory-preset.state").loadFileAsData (block));

    FuzzBoxProcessor processor;
    processor.apvts.state.setProperty ("uiScale", 0.8, nullptr);
    processor.apvts.state.setProperty ("outputEqOpen", true, nullptr);
    processor.setOfflineQuality (OversamplingQuality::Offline::highest);
    processor.apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (processor.restoreState (block.getData(), (int) block.getSize()));

    EXPECT_EQ (valueOf (processor, ParamIds::mode), 2.0f);
    EXPECT_EQ (valueOf (processor, ParamIds::fuzz), 1.0f);
    EXPECT_EQ (valueOf (processor, ParamIds::gate), -45.0f);
    EXPECT_EQ (valueOf (processor, ParamIds::bypass), 1.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty ("uiScale"), 0.8);
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("outputEqOpen"));
    EXPECT_EQ (processor.getOfflineQuality(), OversamplingQuality::Offline::highest);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_FALSE (saved.toString().contains ("factoryPreset"));
}

TEST (FactoryPresets, FindsByNameAndSuggestsTheNearest)
{
    ASSERT_NE (FactoryPresets::find ("doom gate"), nullptr);
    EXPECT_EQ (FactoryPresets::find ("doom gate")->name, "Doom Gate");
    EXPECT_EQ (FactoryPresets::find ("Doom"), nullptr);
    EXPECT_EQ (FactoryPresets::nearestNames ("Dom Gate", 1), juce::StringArray ("Doom Gate"));
    EXPECT_EQ (FactoryPresets::nearestNames ("x", 3).size(), 3);
}

namespace
{
// The riff as velmorant-riff --seconds 26 writes it, and the same scaled to a peak of -6 dBFS.
const juce::AudioBuffer<float>& riff()
{
    static const auto audio = RiffSynth::renderRepeated (sampleRate, 2, riffSeconds);
    return audio;
}

const juce::AudioBuffer<float>& loudRiff()
{
    static const juce::AudioBuffer<float> audio = []
    {
        auto buffer = riff();
        buffer.applyGain (juce::Decibels::decibelsToGain (-6.0f) / buffer.getMagnitude (0, buffer.getNumSamples()));
        return buffer;
    }();
    return audio;
}

// Gated integrated loudness (EBU R 128, LUFS) by libebur128.
double integratedLoudness (const juce::AudioBuffer<float>& audio)
{
    auto* state = ebur128_init ((unsigned int) audio.getNumChannels(), (unsigned long) sampleRate, EBUR128_MODE_I);
    std::vector<float> interleaved ((size_t) (audio.getNumSamples() * audio.getNumChannels()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            interleaved[(size_t) (i * audio.getNumChannels() + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) audio.getNumSamples());
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

// The long-term spectrum in third-octave bands from 63 Hz to 10 kHz, in dB, each band
// relative to the whole (so that only the spectrum's shape counts): the sum of Hann-windowed
// power spectra of the left channel, band by band.
std::vector<double> bandLevels (const juce::AudioBuffer<float>& audio)
{
    constexpr int order = 12, frame = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) frame, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> x ((size_t) (2 * frame));
    std::vector<double> power ((size_t) (frame / 2 + 1), 0.0);

    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame / 2)
    {
        std::fill (x.begin(), x.end(), 0.0f);
        std::copy_n (audio.getReadPointer (0, start), frame, x.begin());
        window.multiplyWithWindowingTable (x.data(), (size_t) frame);
        fft.performFrequencyOnlyForwardTransform (x.data(), true);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) x[k] * x[k];
    }

    std::vector<double> bands;
    double total = 0.0;
    for (double centre = 63.0; centre <= 10100.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const auto low = (size_t) std::ceil (centre * std::pow (2.0, -1.0 / 6.0) * frame / sampleRate);
        const auto high = (size_t) std::floor (centre * std::pow (2.0, 1.0 / 6.0) * frame / sampleRate);
        double sum = 0.0;
        for (auto k = low; k <= std::max (low, high); ++k)
            sum += power[k];
        bands.push_back (sum);
        total += sum;
    }
    for (auto& band : bands)
        band = 10.0 * std::log10 (band / total + 1.0e-12);
    return bands;
}

// Root-mean-square difference of two band-level sets, in dB.
double spectralDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt (sum / (double) a.size());
}

struct Measured
{
    double loudness;             // of the riff as written
    double loudLoudness;         // of the riff at -6 dBFS peak
    float peak;                  // of the riff at -6 dBFS peak
    std::vector<double> bands;   // of the riff as written
};

juce::AudioBuffer<float> render (const FactoryPreset& preset, const juce::AudioBuffer<float>& input)
{
    ChainHarness harness;
    FactoryPresets::apply (harness.processor, preset);
    harness.prepare (sampleRate, blockSize);
    return harness.render (input, blockSize);
}

const std::map<juce::String, Measured>& measurements()
{
    static const std::map<juce::String, Measured> measured = []
    {
        std::map<juce::String, Measured> all;
        for (const auto& preset : presets())
        {
            const auto output = render (preset, riff());
            const auto loud = render (preset, loudRiff());
            all[preset.name] = { integratedLoudness (output), integratedLoudness (loud), loud.getMagnitude (0, loud.getNumSamples()),
                                 bandLevels (output) };
        }
        return all;
    }();
    return measured;
}

constexpr double loudnessTolerance = 1.5;   // LU
constexpr double minimumSpectralDistance = 1.0;  // dB
}

// With the auto gain on, every preset plays as loud as the guitar comes in (within 1.5 LU),
// on the riff as written and 6 dB below full scale, and none clips on the riff peaking at
// -6 dBFS.
TEST (FactoryPresetSound, AsLoudAsTheInputAndNeverClipping)
{
    const auto input = integratedLoudness (riff());
    const auto loudInput = integratedLoudness (loudRiff());
    std::printf ("riff %.2f LUFS, at -6 dBFS peak %.2f LUFS\n", input, loudInput);
    for (const auto& preset : presets())
    {
        const auto& m = measurements().at (preset.name);
        std::printf ("%-16s %-9s %+5.2f LU, at -6 dBFS peak %+5.2f LU, peak %6.2f dBFS\n", preset.name.toRawUTF8(),
                     preset.type.toRawUTF8(), m.loudness - input, m.loudLoudness - loudInput,
                     juce::Decibels::gainToDecibels (m.peak, -100.0f));
        EXPECT_NEAR (m.loudness, input, loudnessTolerance) << preset.name;
        EXPECT_NEAR (m.loudLoudness, loudInput, loudnessTolerance) << preset.name;
        EXPECT_LE (m.peak, 1.0f) << preset.name;
    }
}

// No two presets sound alike: their long-term third-octave spectra differ by at least 1 dB
// (root mean square over the bands) for every pair.
TEST (FactoryPresetSound, NoTwoAlike)
{
    double smallest = 1.0e9;
    juce::String closest;
    for (size_t i = 0; i < presets().size(); ++i)
        for (size_t j = i + 1; j < presets().size(); ++j)
        {
            const auto& a = presets()[i];
            const auto& b = presets()[j];
            const auto distance = spectralDistance (measurements().at (a.name).bands, measurements().at (b.name).bands);
            EXPECT_GE (distance, minimumSpectralDistance) << a.name << " and " << b.name;
            if (distance < smallest)
            {
                smallest = distance;
                closest = a.name + " and " + b.name;
            }
        }
    std::printf ("closest pair: %s, %.2f dB\n", closest.toRawUTF8(), smallest);
}

namespace
{
// Total harmonic distortion (energy beside the fundamental over the fundamental's, as a
// ratio of amplitudes) of the preset's steady output for a 220 Hz sine of the given peak.
double distortion (const FactoryPreset& preset, float peakDb)
{
    constexpr int order = 14, frame = 1 << order;
    constexpr double frequency = 220.0;
    juce::AudioBuffer<float> input (2, (int) sampleRate + frame);
    const auto amplitude = juce::Decibels::decibelsToGain (peakDb);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, amplitude * (float) std::sin (2.0 * M_PI * frequency * i / sampleRate));

    const auto output = render (preset, input);
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) frame, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    std::vector<float> x ((size_t) (2 * frame), 0.0f);
    std::copy_n (output.getReadPointer (0, (int) sampleRate), frame, x.begin());
    window.multiplyWithWindowingTable (x.data(), (size_t) frame);
    fft.performFrequencyOnlyForwardTransform (x.data(), true);

    const auto fundamentalBin = (int) std::lround (frequency * frame / sampleRate);
    double fundamental = 0.0, rest = 0.0;
    for (int k = 4; k <= frame / 2; ++k)
        (std::abs (k - fundamentalBin) <= 4 ? fundamental : rest) += (double) x[(size_t) k] * x[(size_t) k];
    return std::sqrt (rest / fundamental);
}
}

// The preset that cleans up: played 20 dB softer, its distortion falls to a fraction of
// what digging in gives, while a saturated preset stays distorted.
TEST (FactoryPresetSound, EdgeOfBreakupCleansUpWhenPlayedSofter)
{
    const auto* edge = FactoryPresets::find ("Edge of Breakup");
    const auto* full = FactoryPresets::find ("Full Saturation");
    ASSERT_TRUE (edge != nullptr && full != nullptr);

    const auto edgeLoud = distortion (*edge, -6.0f), edgeSoft = distortion (*edge, -26.0f);
    const auto fullLoud = distortion (*full, -6.0f), fullSoft = distortion (*full, -26.0f);
    std::printf ("THD at -6 / -26 dBFS: Edge of Breakup %.1f %% / %.1f %%, Full Saturation %.1f %% / %.1f %%\n",
                 100.0 * edgeLoud, 100.0 * edgeSoft, 100.0 * fullLoud, 100.0 * fullSoft);
    EXPECT_LT (edgeSoft, 0.5 * edgeLoud);
    EXPECT_GT (fullSoft, 2.0 * edgeSoft);
}
