#include "dsp/eq/ThreeBandEq.h"
#include "support/EqParameterTree.h"
#include "support/EqReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
using namespace EqReference;

// Remaining fraction of a step after n samples of two cascaded one-pole
// smoothers with time constant tau: (1 - c)^n (1 + n c), c = 1 - exp (-1 / (tau fs)).
double twoStageRemainder (int n, double fs)
{
    const double c = 1.0 - std::exp (-1.0 / (0.006 * fs));
    return std::pow (1.0 - c, n) * (1.0 + n * c);
}

std::vector<float> sines (int length, double fs, std::initializer_list<std::pair<double, double>> partials)
{
    std::vector<float> out ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (const auto& [hz, amplitude] : partials)
            v += amplitude * std::sin (2.0 * pi * hz * i / fs);
        out[(size_t) i] = (float) v;
    }

    return out;
}

// The plug-in's default settings of a side: flat, the high shelf at 3 kHz in and 5 kHz out.
Settings defaultsFor (const char* side)
{
    Settings s;
    s.freq[2] = juce::String (side) == "out" ? 5000.0 : 3000.0;
    return s;
}

//==============================================================================
// One equaliser attached to a parameter tree of both sides at their default
// settings, driven the way the processor drives it: update() per chunk,
// nextLevel() per frame, then process() per channel and the on/off crossfade.
struct EqRig
{
    explicit EqRig (const char* side) : prefix (side)
    {
        eq.attach (processor.apvts, prefix);
    }

    void set (const char* suffix, double value)
    {
        processor.apvts.getRawParameterValue (prefix + suffix)->store ((float) value);
    }

    void set (const Settings& s)
    {
        set ("LowGain", s.gain[0]);
        set ("MidGain", s.gain[1]);
        set ("HighGain", s.gain[2]);
        set ("LowFreq", s.freq[0]);
        set ("MidFreq", s.freq[1]);
        set ("HighFreq", s.freq[2]);
        set ("MidQ", s.q);
        set ("Level", s.level);
        set ("EqOn", s.on ? 1.0 : 0.0);
    }

    // Runs input through both channels in chunks; perFrame (i) is called after
    // nextLevel() of frame i. Channel 1 must always match channel 0.
    std::vector<float> run (const std::vector<float>& input, int chunkSize = 64,
                            const std::function<void (size_t)>& perFrame = {})
    {
        std::vector<float> out (input.size());

        for (size_t i = 0; i < input.size(); ++i)
        {
            if (i % (size_t) chunkSize == 0)
                eq.update();

            const float level = eq.nextLevel();
            if (perFrame)
                perFrame (i);

            const float x = input[i];
            float result[2];

            for (int ch = 0; ch < 2; ++ch)
            {
                const float y = eq.process (ch, x) * level;
                const float a = eq.onAmount;
                result[ch] = a >= 1.0f ? y : (a <= 0.0f ? x : x + (y - x) * a);
            }

            channelsDiffer = channelsDiffer || result[0] != result[1];
            out[i] = result[0];
        }

        return out;
    }

    EqParameterTree processor { defaultsFor ("in"), defaultsFor ("out") };
    ThreeBandEq eq;
    juce::String prefix;
    bool channelsDiffer = false;
};

double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

//==============================================================================
TEST (ThreeBandEq, DefaultSettingsAreTransparent)
{
    for (const char* side : { "in", "out" })
    {
        for (double fs : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (side) + " at " + juce::String (fs));
            EqRig rig (side);
            rig.eq.prepare (fs);

            const auto input = sines (4096, fs, { { 97.0, 0.4 }, { 1234.0, 0.3 }, { 9876.0, 0.2 } });
            const auto output = rig.run (input);

            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output[i], input[i], 1.0e-6f) << "sample " << i;
        }
    }
}

// Impulse response of the static path, evaluated at a dozen frequencies against
// the analytic cookbook response.
TEST (ThreeBandEq, StaticMagnitudeMatchesCookbook)
{
    struct Case
    {
        const char* name;
        const char* side;
        double fs;
        Settings settings;
    };

    const auto with = [] (const char* side, std::function<void (Settings&)> change)
    {
        auto s = defaultsFor (side);
        change (s);
        return s;
    };

    const Case cases[] {
        { "low shelf +12 dB at 100 Hz", "in", 48000.0, with ("in", [] (Settings& s) { s.gain[0] = 12.0; }) },
        { "low shelf -15 dB at 30 Hz", "in", 44100.0, with ("in", [] (Settings& s) { s.gain[0] = -15.0; s.freq[0] = 30.0; }) },
        { "low shelf +15 dB at 500 Hz", "out", 96000.0, with ("out", [] (Settings& s) { s.gain[0] = 15.0; s.freq[0] = 500.0; }) },
        { "peak +15 dB at 800 Hz, Q 0.8", "in", 48000.0, with ("in", [] (Settings& s) { s.gain[1] = 15.0; }) },
        { "peak -15 dB at 200 Hz, Q 4", "out", 44100.0, with ("out", [] (Settings& s) { s.gain[1] = -15.0; s.freq[1] = 200.0; s.q = 4.0; }) },
        { "peak +6 dB at 5 kHz, Q 0.4", "in", 48000.0, with ("in", [] (Settings& s) { s.gain[1] = 6.0; s.freq[1] = 5000.0; s.q = 0.4; }) },
        { "high shelf +15 dB at 3 kHz", "in", 48000.0, with ("in", [] (Settings& s) { s.gain[2] = 15.0; }) },
        { "high shelf -12 dB at 16 kHz", "out", 44100.0, with ("out", [] (Settings& s) { s.gain[2] = -12.0; s.freq[2] = 16000.0; }) },
        { "high shelf at 16 kHz, 32 kHz rate: limited to 14.4 kHz", "out", 32000.0, with ("out", [] (Settings& s) { s.gain[2] = 15.0; s.freq[2] = 16000.0; }) },
        { "high shelf at 16 kHz, 22.05 kHz rate: limited to 9922.5 Hz", "in", 22050.0, with ("in", [] (Settings& s) { s.gain[2] = -9.0; s.freq[2] = 16000.0; }) },
        { "all bands and level", "in", 48000.0, with ("in", [] (Settings& s)
                                                      {
                                                          s.gain[0] = -6.0; s.freq[0] = 250.0;
                                                          s.gain[1] = 9.0; s.freq[1] = 1500.0; s.q = 2.0;
                                                          s.gain[2] = 4.0; s.freq[2] = 8000.0;
                                                          s.level = -3.0;
                                                      }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EqRig rig (c.side);
        rig.set (c.settings);
        rig.eq.prepare (c.fs);

        std::vector<float> impulse (1 << 16, 0.0f);
        impulse[0] = 1.0f;
        const auto h = rig.run (impulse);

        // Twelve frequencies spread logarithmically from 20 Hz to 0.48 fs.
        for (int k = 0; k < 12; ++k)
        {
            const double hz = 20.0 * std::pow (0.48 * c.fs / 20.0, k / 11.0);
            const double w = 2.0 * pi * hz / c.fs;
            std::complex<double> sum;

            for (size_t n = 0; n < h.size(); ++n)
                sum += (double) h[n] * std::polar (1.0, -w * (double) n);

            const double expected = toDb (magnitude (c.settings, hz, c.fs));
            EXPECT_NEAR (toDb (std::abs (sum)), expected, 0.05) << "at " << hz << " Hz";
        }
    }
}

// A parameter step glides along two cascaded 6 ms smoothers (frequency and Q in
// the log domain) with per-sample coefficients, then hands over to the static
// section. The output is compared with a double-precision reference whose
// coefficients keep gliding along the ideal curve for ever.
TEST (ThreeBandEq, StepGlidesAndHandsOverSeamlessly)
{
    struct Case
    {
        const char* name;
        const char* side;
        double fs;
        int band;
        const char* suffix;
        bool logDomain;
        double from, to;
        std::function<void (Settings&)> setup;
        std::function<double& (Settings&)> field;
    };

    const Case cases[] {
        { "low frequency 100 -> 500 Hz", "in", 48000.0, 0, "LowFreq", true, 100.0, 500.0,
          [] (Settings& s) { s.gain[0] = 12.0; }, [] (Settings& s) -> double& { return s.freq[0]; } },
        { "mid Q 0.8 -> 4 alone", "in", 44100.0, 1, "MidQ", true, 0.8, 4.0,
          [] (Settings& s) { s.gain[1] = -12.0; s.freq[1] = 1300.0; }, [] (Settings& s) -> double& { return s.q; } },
        { "high frequency 5 -> 16 kHz at 32 kHz (limited)", "out", 32000.0, 2, "HighFreq", true, 5000.0, 16000.0,
          [] (Settings& s) { s.gain[2] = 12.0; }, [] (Settings& s) -> double& { return s.freq[2]; } },
        { "mid gain -15 -> +15 dB", "out", 96000.0, 1, "MidGain", false, -15.0, 15.0,
          [] (Settings& s) { s.freq[1] = 2500.0; }, [] (Settings& s) -> double& { return s.gain[1]; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = defaultsFor (c.side);
        c.setup (settings);
        c.field (settings) = c.from;

        EqRig rig (c.side);
        rig.set (settings);
        rig.eq.prepare (c.fs);

        const int changeAt = (int) (0.05 * c.fs) / 64 * 64;
        const int length = changeAt + (int) (0.3 * c.fs);
        // Partials above the bands' corners: there the static section's
        // single-precision coefficients are exact to well below -100 dBFS (near
        // the poles of a low band they round the response by up to about
        // -75 dBFS at this level), so what remains is the glide and the hand-over.
        const auto input = sines (length, c.fs, { { 2000.0, 0.2 }, { 4000.0, 0.2 }, { 9000.0, 0.1 } });

        // The parameters hold single-precision values.
        const double from = (float) c.from, to = (float) c.to;
        const auto glided = [&] (int steps)
        {
            const double r = twoStageRemainder (steps, c.fs);
            return c.logDomain ? std::exp (std::log (to) + (std::log (from) - std::log (to)) * r)
                               : to + (from - to) * r;
        };

        auto before = std::vector<float> (input.begin(), input.begin() + changeAt);
        auto after = std::vector<float> (input.begin() + changeAt, input.end());

        auto output = rig.run (before);
        rig.set (c.suffix, c.to);

        const auto& glide = [&]() -> const EqGlide&
        {
            if (juce::String (c.suffix) == "MidQ")
                return rig.eq.qGlide;
            return c.logDomain ? rig.eq.freqGlides[c.band] : rig.eq.gainGlides[c.band];
        }();

        int settledAt = -1;
        double worstTrajectoryError = 0.0;
        const auto rest = rig.run (after, 64, [&] (size_t i)
                                   {
                                       if (glide.moving)
                                           worstTrajectoryError = std::max (worstTrajectoryError,
                                                                            std::abs (glide.value() / glided ((int) i + 1) - 1.0));
                                       else if (settledAt < 0)
                                           settledAt = (int) i;
                                   });
        output.insert (output.end(), rest.begin(), rest.end());

        EXPECT_LT (worstTrajectoryError, 1.0e-9) << "the glide left the two-stage curve";
        ASSERT_GT (settledAt, 0) << "the glide never settled";
        EXPECT_GT (settledAt, (int) (0.08 * c.fs));
        EXPECT_FALSE (rig.eq.isBandGliding (c.band)) << "the band did not return to its static section";
        EXPECT_EQ (glide.raw, (float) c.to);

        // The reference: the same signal through double-precision sections whose
        // coefficients follow the ideal glide for the whole run.
        DirectFormOne reference[3];
        double worst = 0.0;

        for (int i = 0; i < length; ++i)
        {
            auto s = settings;
            c.field (s) = i < changeAt ? from : glided (i - changeAt + 1);

            double y = input[(size_t) i];
            for (int band = 0; band < 3; ++band)
                y = reference[band].process (cookbook (band, s, c.fs), y);

            if (i >= changeAt)
                worst = std::max (worst, std::abs (output[(size_t) i] - y));
        }

        EXPECT_LT (toDb (worst), -100.0);

        EXPECT_FALSE (rig.channelsDiffer);
    }
}

TEST (ThreeBandEq, SwitchingOffSettlesOnTheDrySignal)
{
    constexpr double fs = 48000.0;
    EqRig rig ("in");
    auto settings = defaultsFor ("in");
    settings.gain[0] = 12.0;
    settings.level = 6.0;
    rig.set (settings);
    rig.eq.prepare (fs);

    const auto input = sines (48000, fs, { { 150.0, 0.3 }, { 2000.0, 0.2 } });
    const auto before = std::vector<float> (input.begin(), input.begin() + 4800);
    const auto after = std::vector<float> (input.begin() + 4800, input.end());
    rig.run (before);

    // The first frame at which both stages are within 1e-5 of 0 on the 0 ... 100 scale.
    const double c = 1.0 - std::exp (-1.0 / (0.006 * fs));
    int expectedSettle = 1;
    while (100.0 * std::pow (1.0 - c, expectedSettle) >= 1.0e-5 || 100.0 * twoStageRemainder (expectedSettle, fs) >= 1.0e-5)
        ++expectedSettle;

    rig.set ("EqOn", 0.0);
    std::vector<float> amounts;
    const auto output = rig.run (after, 64, [&] (size_t) { amounts.push_back (rig.eq.onAmount); });

    EXPECT_NEAR (amounts[479], 0.504, 0.002) << "about half way after 10 ms";
    for (size_t i = 0; i + 2 < (size_t) expectedSettle; ++i)
        ASSERT_NEAR (amounts[i], twoStageRemainder ((int) i + 1, fs), 1.0e-6) << "frame " << i;

    const auto settled = (size_t) (std::find (amounts.begin(), amounts.end(), 0.0f) - amounts.begin());
    EXPECT_NEAR ((double) settled, expectedSettle - 1, 1.0);
    EXPECT_NEAR (settled / fs, 0.115, 0.003);

    for (size_t i = settled; i < output.size(); ++i)
    {
        ASSERT_EQ (amounts[i], 0.0f) << "frame " << i;
        ASSERT_EQ (output[i], after[i]) << "frame " << i << ": not the dry input";
    }
}

TEST (ThreeBandEq, PrepareStartsWithoutGlidesOnTheCurrentSettings)
{
    constexpr double fs = 44100.0;
    EqRig rig ("out");
    rig.eq.prepare (48000.0);
    rig.run (sines (2000, 48000.0, { { 440.0, 0.5 } }));

    // Everything changes while stopped.
    auto settings = defaultsFor ("out");
    settings.gain[0] = 10.0;
    settings.freq[0] = 60.0;
    settings.gain[1] = -8.0;
    settings.freq[1] = 2000.0;
    settings.q = 3.0;
    settings.gain[2] = 5.0;
    settings.freq[2] = 8000.0;
    settings.level = -6.0;
    rig.set (settings);
    rig.eq.prepare (fs);

    const auto input = sines (4096, fs, { { 97.0, 0.3 }, { 2100.0, 0.3 } });
    bool anyMoving = false;
    const auto output = rig.run (input, 64, [&] (size_t)
                                 {
                                     const auto& eq = rig.eq;
                                     anyMoving = anyMoving || eq.onGlide.moving || eq.qGlide.moving || eq.levelGlide.moving;
                                     for (int band = 0; band < 3; ++band)
                                         anyMoving = anyMoving || eq.gainGlides[band].moving || eq.freqGlides[band].moving
                                                     || eq.isBandGliding (band);
                                 });
    EXPECT_FALSE (anyMoving);

    DirectFormOne reference[3];
    const double level = std::pow (10.0, settings.level / 20.0);
    for (size_t i = 0; i < input.size(); ++i)
    {
        double y = input[i];
        for (int band = 0; band < 3; ++band)
            y = reference[band].process (cookbook (band, settings, fs), y);
        // Within the static section's coefficient rounding; a glide from the old
        // settings would be off by far more.
        ASSERT_NEAR (output[i], y * level, 1.0e-4) << "sample " << i;
    }

    // Switched off while stopped: dry from the first sample.
    rig.set ("EqOn", 0.0);
    rig.eq.prepare (fs);
    const auto dry = rig.run (input);
    EXPECT_EQ (rig.eq.onAmount, 0.0f);
    EXPECT_FALSE (rig.eq.onGlide.moving);
    EXPECT_EQ (dry, input);
}

// A jump of any parameter from one end of its range to the other must not put a
// step into the output larger than a steady sine could make at the loudest
// setting the glide passes through.
TEST (ThreeBandEq, EndToEndJumpsStaySmooth)
{
    struct Case
    {
        const char* side;
        const char* suffix;
        double from, to;
        double sineHz;
        std::function<void (Settings&)> setup;
        std::function<void (Settings&, double)> apply;
    };

    const Case cases[] {
        { "in", "LowGain", -15.0, 15.0, 80.0, [] (Settings&) {}, [] (Settings& s, double v) { s.gain[0] = v; } },
        { "in", "LowFreq", 30.0, 500.0, 80.0, [] (Settings& s) { s.gain[0] = 15.0; }, [] (Settings& s, double v) { s.freq[0] = v; } },
        { "out", "MidGain", -15.0, 15.0, 800.0, [] (Settings&) {}, [] (Settings& s, double v) { s.gain[1] = v; } },
        { "out", "MidFreq", 200.0, 5000.0, 1000.0, [] (Settings& s) { s.gain[1] = 15.0; }, [] (Settings& s, double v) { s.freq[1] = v; } },
        { "in", "MidQ", 0.4, 4.0, 1000.0, [] (Settings& s) { s.gain[1] = 15.0; s.freq[1] = 1200.0; }, [] (Settings& s, double v) { s.q = v; } },
        { "out", "HighGain", -15.0, 15.0, 1500.0, [] (Settings& s) { s.freq[2] = 1000.0; }, [] (Settings& s, double v) { s.gain[2] = v; } },
        { "in", "HighFreq", 1000.0, 16000.0, 1500.0, [] (Settings& s) { s.gain[2] = 15.0; }, [] (Settings& s, double v) { s.freq[2] = v; } },
        { "out", "Level", -15.0, 15.0, 100.0, [] (Settings&) {}, [] (Settings& s, double v) { s.level = v; } },
        { "in", "EqOn", 0.0, 1.0, 80.0, [] (Settings& s) { s.gain[0] = 15.0; }, [] (Settings& s, double v) { s.on = v > 0.5; } },
    };

    constexpr double fs = 48000.0;
    constexpr double amplitude = 0.05;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.side) + c.suffix);
        auto settings = defaultsFor (c.side);
        c.setup (settings);
        auto low = settings, high = settings;
        c.apply (low, c.from);
        c.apply (high, c.to);

        EqRig rig (c.side);
        rig.set (low);
        rig.eq.prepare (fs);

        const int segment = (int) (0.25 * fs) / 64 * 64;
        const auto input = sines (3 * segment, fs, { { c.sineHz, amplitude } });
        const auto part = [&] (int index)
        {
            return std::vector<float> (input.begin() + index * segment, input.begin() + (index + 1) * segment);
        };

        auto output = rig.run (part (0));
        rig.set (c.suffix, c.to);
        auto up = rig.run (part (1));
        rig.set (c.suffix, c.from);
        auto down = rig.run (part (2));
        output.insert (output.end(), up.begin(), up.end());
        output.insert (output.end(), down.begin(), down.end());

        // Frequencies and Q pass through their range geometrically, the rest
        // linearly; the on/off crossfade never exceeds the louder of dry and wet.
        const bool geometric = juce::String (c.suffix).contains ("Freq") || juce::String (c.suffix) == "MidQ";
        double loudest = 0.0;
        for (int k = 0; k <= 200; ++k)
        {
            const double t = k / 200.0;
            auto s = settings;
            c.apply (s, geometric ? c.from * std::pow (c.to / c.from, t) : c.from + (c.to - c.from) * t);
            loudest = std::max (loudest, magnitude (s, c.sineHz, fs));
        }
        const double ownStep = amplitude * loudest * 2.0 * std::sin (pi * c.sineHz / fs);

        double largestStep = 0.0;
        for (size_t i = (size_t) segment / 2; i < output.size(); ++i)
            largestStep = std::max (largestStep, (double) std::abs (output[i] - output[i - 1]));

        EXPECT_LT (largestStep, 1.25 * ownStep);

        // The jump did arrive: the last segment's level is that of `low` again
        // and the middle one's that of `high`.
        const auto peak = [&] (int index)
        {
            double p = 0.0;
            for (int i = index * segment + segment / 2; i < (index + 1) * segment; ++i)
                p = std::max (p, (double) std::abs (output[(size_t) i]));
            return p;
        };
        EXPECT_NEAR (peak (1), amplitude * magnitude (high, c.sineHz, fs), 0.01 * amplitude * magnitude (high, c.sineHz, fs));
        EXPECT_NEAR (peak (2), amplitude * magnitude (low, c.sineHz, fs), 0.01 * amplitude * magnitude (low, c.sineHz, fs));
    }
}

// processBlock() takes a cheaper path while nothing glides and keeps the
// history a later glide starts from only over the last two frames of a chunk.
// Chunk by chunk it must give exactly what the frame-by-frame pattern gives,
// through settled stretches, glides started from that history (after chunks of
// one, two and three frames too), the on/off crossfade and level changes.
TEST (ThreeBandEq, BlockProcessingMatchesFrameByFrame)
{
    constexpr double fs = 48000.0;
    const int chunkSizes[] { 1, 2, 3, 5, 64, 512, 480, 2, 1, 300 };

    struct Change
    {
        double seconds;
        const char* suffix;
        float value;
    };

    // Each change takes effect at the first chunk starting at or after its time.
    const Change changes[] {
        { 0.10, "MidFreq", 4000.0f }, { 0.10, "LowGain", -8.0f }, { 0.104, "MidQ", 3.0f },
        { 0.40, "EqOn", 0.0f },       { 0.70, "EqOn", 1.0f },     { 0.70, "Level", -6.0f },
        { 1.00, "HighFreq", 9000.0f }, { 1.30, "HighGain", -12.0f },
    };

    const auto left = sines ((int) (1.6 * fs), fs, { { 110.0, 0.5 }, { 3300.0, 0.2 } });
    const auto right = sines ((int) (1.6 * fs), fs, { { 230.0, 0.4 }, { 7000.0, 0.3 } });

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " channel(s)");
        EqParameterTree processor { defaultsFor ("in"), defaultsFor ("out") };
        ThreeBandEq frameByFrame, block;
        frameByFrame.attach (processor.apvts, "out");
        block.attach (processor.apvts, "out");

        const auto set = [&] (const char* suffix, float value)
        {
            processor.apvts.getRawParameterValue (juce::String ("out") + suffix)->store (value);
        };

        set ("LowGain", 6.0f);
        set ("MidGain", -9.0f);
        set ("HighGain", 4.0f);
        frameByFrame.prepare (fs);
        block.prepare (fs);

        const auto longest = (size_t) *std::max_element (std::begin (chunkSizes), std::end (chunkSizes));
        std::vector<float> outLeft (longest), outRight (longest), amounts (longest);
        int settledChunks = 0, glidingChunks = 0;
        size_t nextChange = 0;

        for (size_t start = 0, chunk = 0; start < left.size(); ++chunk)
        {
            const auto n = (int) std::min ((size_t) chunkSizes[chunk % std::size (chunkSizes)], left.size() - start);

            while (nextChange < std::size (changes) && changes[nextChange].seconds * fs <= (double) start)
            {
                set (changes[nextChange].suffix, changes[nextChange].value);
                ++nextChange;
            }

            frameByFrame.update();
            block.update();
            (block.isGliding() ? glidingChunks : settledChunks) += 1;

            const float* in[2] { left.data() + start, right.data() + start };
            float* out[2] { outLeft.data(), outRight.data() };
            block.processBlock (in, out, channels, n, amounts.data());

            for (int i = 0; i < n; ++i)
            {
                const float level = frameByFrame.nextLevel();

                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ (out[ch][i], frameByFrame.process (ch, in[ch][i]) * level)
                        << "channel " << ch << ", sample " << start + (size_t) i;

                ASSERT_EQ (amounts[(size_t) i], frameByFrame.onAmount) << "sample " << start + (size_t) i;
            }

            start += (size_t) n;
        }

        EXPECT_EQ (nextChange, std::size (changes));
        EXPECT_GT (settledChunks, 100);
        EXPECT_GT (glidingChunks, 100);
    }
}

namespace
{
// The equaliser written out step by step from how it is meant to compute, apart
// from the class: glides of two one-pole stages in double; static sections in
// single-precision transposed direct form II, designed in float; while a band
// glides, double-precision direct form I with coefficients designed in double
// every frame; when it settles, the static state derived from the history.
struct SteppedEq
{
    // Parameters in the order low gain, low frequency, mid gain, mid frequency,
    // high gain, high frequency, level, mid Q, on/off.
    using Values = std::array<float, 9>;

    struct Glide
    {
        float raw = 0.0f;
        bool moving = false, logDomain = false;
        double target = 0.0, stage1 = 0.0, stage2 = 0.0;

        double domain (float v) const { return logDomain ? std::log ((double) v) : (double) v; }
        void snap (float v) { raw = v; target = stage1 = stage2 = domain (v); }

        void retarget (float v)
        {
            if (v != raw)
            {
                raw = v;
                target = domain (v);
                moving = true;
            }
        }

        // One frame; true while still moving.
        bool step (double c)
        {
            stage1 += (target - stage1) * c;
            stage2 += (stage1 - stage2) * c;

            if (std::abs (target - stage1) < 1.0e-5 && std::abs (target - stage2) < 1.0e-5)
            {
                stage1 = stage2 = target;
                moving = false;
            }

            return moving;
        }

        double glided (bool stillMoving) const
        {
            return ! stillMoving ? (double) raw : (logDomain ? std::exp (stage2) : stage2);
        }
    };

    struct Section
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
        double g[5] {}, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        bool gliding = false;
    };

    // The cookbook section of a band in the precision T, with that precision's constants.
    template <typename T>
    static std::array<T, 5> design (int band, T gainDb, T f, T q, T fs, T highLimit, T twoPi, T shelfQ)
    {
        const T one = 1, two = 2;
        const T A = std::sqrt (std::max (T (1.0e-15), gainDb > T (-100) ? std::pow (T (10), gainDb * T (0.05)) : T (0)));
        const T w0 = twoPi * std::max (two, band == 2 ? std::min (f, highLimit) : f) / fs;
        const T c = std::cos (w0), s = std::sin (w0), beta = std::sqrt (A) * s / shelfQ, alpha = s / (two * q);
        const T sign = band == 0 ? one : -one; // the high shelf mirrors the low one
        std::array<T, 6> k; // b0, b1, b2, a0, a1, a2

        if (band == 1)
            k = { one + alpha * A, -two * c, one - alpha * A, one + alpha / A, -two * c, one - alpha / A };
        else
            k = { A * ((A + one) - sign * (A - one) * c + beta), sign * two * A * ((A - one) - sign * (A + one) * c),
                  A * ((A + one) - sign * (A - one) * c - beta), (A + one) + sign * (A - one) * c + beta,
                  -sign * two * ((A - one) + sign * (A + one) * c), (A + one) + sign * (A - one) * c - beta };

        return { k[0] / k[3], k[1] / k[3], k[2] / k[3], k[4] / k[3], k[5] / k[3] };
    }

    void prepare (double rate, const Values& p)
    {
        fs = rate;
        coefficient = 1.0 - std::exp (-1.0 / (0.006 * fs));
        freqs[0].logDomain = freqs[1].logDomain = freqs[2].logDomain = q.logDomain = true;

        for (int band = 0; band < 3; ++band)
        {
            gains[band].snap (p[(size_t) (2 * band)]);
            freqs[band].snap (p[(size_t) (2 * band + 1)]);
        }

        level.snap (p[6]);
        q.snap (p[7]);
        on.snap (p[8] > 0.5f ? 100.0f : 0.0f);
        onAmount = on.raw / 100.0f;
        levelGain = juce::Decibels::decibelsToGain (level.raw);

        for (int band = 0; band < 3; ++band)
            for (auto& section : sections[band])
                setStatic (band, section);
    }

    void update (const Values& p)
    {
        for (int band = 0; band < 3; ++band)
        {
            gains[band].retarget (p[(size_t) (2 * band)]);
            freqs[band].retarget (p[(size_t) (2 * band + 1)]);
        }

        q.retarget (p[7]);
        on.retarget (p[8] > 0.5f ? 100.0f : 0.0f);
        level.retarget (p[6]);
    }

    void setStatic (int band, Section& section) const
    {
        const auto c = design<float> (band, gains[band].raw, freqs[band].raw, band == 1 ? q.raw : 0.0f, (float) fs,
                                      0.45f * (float) fs, 6.2831855f, 0.707f);
        section.b0 = c[0], section.b1 = c[1], section.b2 = c[2], section.a1 = c[3], section.a2 = c[4];
    }

    void glideBand (int band)
    {
        const bool gainMoving = gains[band].moving && gains[band].step (coefficient);
        const bool freqMoving = freqs[band].moving && freqs[band].step (coefficient);
        const bool qMoving = band == 1 && q.moving && q.step (coefficient);

        for (auto& s : sections[band])
        {
            if (gainMoving || freqMoving || qMoving)
            {
                const auto c = design<double> (band, gains[band].glided (gainMoving), freqs[band].glided (freqMoving),
                                               band == 1 ? q.glided (qMoving) : 0.0, fs,
                                               (double) (0.45f * (float) fs), 6.283185307179586, (double) 0.707f);
                std::copy (c.begin(), c.end(), s.g);
                s.gliding = true;
            }
            else
            {
                setStatic (band, s);
                const double b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
                s.s1 = (float) (b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2);
                s.s2 = (float) (b2 * s.x1 - a2 * s.y1);
                s.gliding = false;
            }
        }
    }

    float nextLevel()
    {
        for (int band = 0; band < 3; ++band)
            if (gains[band].moving || freqs[band].moving || (band == 1 && q.moving))
                glideBand (band);

        if (on.moving)
            onAmount = (float) (on.glided (on.step (coefficient)) / 100.0);

        if (level.moving)
            levelGain = juce::Decibels::decibelsToGain ((float) level.glided (level.step (coefficient)));

        return levelGain;
    }

    float process (int channel, float x)
    {
        for (auto& band : sections)
        {
            auto& s = band[channel];
            double y;

            if (s.gliding)
            {
                y = s.g[0] * x + s.g[1] * s.x1 + s.g[2] * s.x2 - s.g[3] * s.y1 - s.g[4] * s.y2;
            }
            else
            {
                const float out = s.b0 * x + s.s1;
                s.s1 = s.b1 * x - s.a1 * out + s.s2;
                s.s2 = s.b2 * x - s.a2 * out;
                y = out;
            }

            s.x2 = s.x1, s.x1 = x, s.y2 = s.y1, s.y1 = y;
            x = (float) y;
        }

        return x;
    }

    double fs = 44100.0, coefficient = 1.0;
    Glide gains[3], freqs[3], q, level, on;
    Section sections[3][2];
    float onAmount = 1.0f, levelGain = 1.0f;
};
} // namespace

// The output equaliser as the chain drives it (stereo, 96-frame chunks, the block
// path), switched off and on again (once fully, once in mid-fade) and then its
// +12 dB low shelf moved from 500 Hz to 40 Hz, gives every sample and every on/off
// amount exactly as the step-by-step equaliser does. Exactly, because a static low
// section in single precision magnifies any rounding difference: at 40 Hz and
// +12 dB, one unit in the last place on the input moves its output by about
// -70 dB of its peak for as long as it plays.
TEST (ThreeBandEq, FollowsTheSteppedArithmeticThroughSwitchingAndGlides)
{
    constexpr double fs = 48000.0;
    constexpr int chunk = 96;
    const int length = (int) (2.0 * fs) / chunk * chunk;
    const auto left = sines (length, fs, { { 82.0, 0.4 }, { 196.0, 0.3 }, { 1250.0, 0.1 }, { 5100.0, 0.05 } });
    const auto right = sines (length, fs, { { 110.0, 0.4 }, { 247.0, 0.25 }, { 2900.0, 0.1 } });

    EqRig rig ("out");
    const auto values = [&]
    {
        SteppedEq::Values p {};
        const char* suffixes[] { "LowGain", "LowFreq", "MidGain", "MidFreq", "HighGain", "HighFreq", "Level", "MidQ", "EqOn" };

        for (size_t k = 0; k < p.size(); ++k)
            p[k] = rig.processor.apvts.getRawParameterValue (rig.prefix + suffixes[k])->load();

        return p;
    };

    rig.set ("LowGain", 12.0);
    rig.set ("LowFreq", 500.0);
    rig.eq.prepare (fs);
    SteppedEq reference;
    reference.prepare (fs, values());

    struct Change
    {
        double seconds;
        const char* suffix;
        float value;
    };

    const Change changes[] { { 0.2, "EqOn", 0.0f }, { 0.4, "EqOn", 1.0f }, { 0.6, "EqOn", 0.0f },
                             { 0.62, "EqOn", 1.0f }, { 0.9, "LowFreq", 40.0f } };
    size_t nextChange = 0;

    std::vector<float> outLeft (chunk), outRight (chunk), amounts (chunk);
    bool reachedDry = false, lowBandGlided = false;

    for (int start = 0; start < length; start += chunk)
    {
        while (nextChange < std::size (changes) && changes[nextChange].seconds * fs <= start)
        {
            rig.set (changes[nextChange].suffix, changes[nextChange].value);
            ++nextChange;
        }

        rig.eq.update();
        reference.update (values());

        const float* in[2] { left.data() + start, right.data() + start };
        float* out[2] { outLeft.data(), outRight.data() };
        rig.eq.processBlock (in, out, 2, chunk, amounts.data());
        lowBandGlided = lowBandGlided || rig.eq.isBandGliding (0);

        for (int i = 0; i < chunk; ++i)
        {
            const float level = reference.nextLevel();
            ASSERT_EQ (amounts[(size_t) i], reference.onAmount) << "sample " << start + i;
            reachedDry = reachedDry || reference.onAmount == 0.0f;

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (out[ch][i], reference.process (ch, in[ch][i]) * level)
                    << "channel " << ch << ", sample " << start + i;
        }
    }

    EXPECT_EQ (nextChange, std::size (changes));
    EXPECT_TRUE (reachedDry);
    EXPECT_TRUE (lowBandGlided);
    EXPECT_FALSE (rig.eq.isGliding());
    EXPECT_FALSE (rig.eq.isBandGliding (0));
}
