/*
 * Declares the plug-in's parameters in one list and reads that list in two ways. declareAll hands
 * each entry to a Declarations visitor: LayoutBuilder turns the entries into JUCE parameters for
 * the value tree, and ControlFinder picks out the text format and neutral position of one
 * continuous parameter. Knob descriptions and real parameters therefore cannot drift apart.
 * Inserting or moving an entry shifts the index of the parameters behind it, so new ones belong at
 * the end.
 */
#include "Parameters.h"

#include "ParameterFormats.h"

namespace Parameters
{
namespace
{
    using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
    using Format = ParameterFormats::Format;

    // An interval of 0 leaves the range continuous, while 0.1 snaps values to tenths. Equal knob
    // travel gives equal value steps, so -36 to 12 has its middle at -12.
    juce::NormalisableRange<float> linear (float min, float max, float interval)
    {
        return { min, max, interval };
    }

    // Skewed so that `centre` sits in the middle of the knob travel.
    juce::NormalisableRange<float> centred (float min, float max, float interval, float centre)
    {
        juce::NormalisableRange<float> range (min, max, interval);
        // JUCE solves for the exponent that maps the centre to 0.5, so the centre must lie
        // strictly between min and max. For 30 to 500 with centre 120, 90 / 470 = 0.19 raised to
        // about 0.42 gives 0.5.
        range.setSkewForCentre (centre);
        return range;
    }

    // Every parameter is declared once, in host order, in `declareAll`; a visitor
    // decides what to do with each declaration: create the parameter, or describe it.
    struct Declarations
    {
        virtual ~Declarations() = default;

        // The version ends up as the version hint of the juce::ParameterID, which Audio Unit hosts
        // need to keep the order stable: parameters added later carry a higher number.
        virtual void addFloat (const juce::String& id, int version, const juce::String& name,
                               juce::NormalisableRange<float> range, float defaultValue, Format format,
                               bool neutralAtCentre) = 0;
        virtual void addBool (const juce::String& id, int version, const juce::String& name, bool defaultValue) = 0;
        virtual void addChoice (const juce::String& id, int version, const juce::String& name,
                                const juce::StringArray& choices, int defaultIndex) = 0;
    };

    // Names for the last argument of addFloat, which would otherwise be a bare true or false in
    // the declarations.
    constexpr bool neutralAtCentre = true;
    constexpr bool neutralAtStart = false;

    // Holds what differs between the two equalisers; their ranges and other defaults are shared.
    struct EqSide
    {
        const char* idPrefix;
        const char* namePrefix;
        float highShelfDefault;
    };

    // The seven gain, frequency and level parameters of one equaliser side.
    void declareEqualiserFamily (Declarations& d, const EqSide& side)
    {
        // Both prefixes become juce::String because + cannot join two plain character pointers.
        const juce::String id (side.idPrefix);
        const juce::String name (side.namePrefix);

        d.addFloat (id + ParamIds::lowGain, 1, name + " Low Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, Format::signedDb, neutralAtStart);
        // The default of 100 Hz lies below the centre of 120 Hz, so the knob starts at about 45 %
        // of its travel.
        d.addFloat (id + ParamIds::lowFreq, 1, name + " Low Freq", centred (30.0f, 500.0f, 1.0f, 120.0f), 100.0f, Format::frequency, neutralAtStart);
        d.addFloat (id + ParamIds::midGain, 1, name + " Mid Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, Format::signedDb, neutralAtStart);
        d.addFloat (id + ParamIds::midFreq, 1, name + " Mid Freq", centred (200.0f, 5000.0f, 1.0f, 1000.0f), 800.0f, Format::frequency, neutralAtStart);
        d.addFloat (id + ParamIds::highGain, 1, name + " High Gain", linear (-15.0f, 15.0f, 0.1f), 0.0f, Format::signedDb, neutralAtStart);
        d.addFloat (id + ParamIds::highFreq, 1, name + " High Freq", centred (1000.0f, 16000.0f, 1.0f, 4000.0f), side.highShelfDefault, Format::frequency, neutralAtStart);
        d.addFloat (id + ParamIds::level, 1, name + " EQ Level", linear (-15.0f, 15.0f, 0.1f), 0.0f, Format::signedDb, neutralAtStart);
    }

    // The 28 parameters in host order. (A gain knob whose range spans 0 dB draws its
    // arc from 0 dB whatever its declaration says; see Knob.)
    void declareAll (Declarations& d)
    {
        d.addFloat (ParamIds::fuzz, 1, "Fuzz", linear (0.0f, 1.0f, 0.0f), 0.3f, Format::percent, neutralAtStart);
        d.addFloat (ParamIds::tone, 1, "Tone", linear (0.0f, 1.0f, 0.0f), 0.5f, Format::percent, neutralAtCentre);
        d.addFloat (ParamIds::gate, 1, "Gate", linear (-96.0f, 0.0f, 0.5f), -96.0f, Format::gateThreshold, neutralAtStart);
        d.addFloat (ParamIds::volume, 1, "Volume", linear (-36.0f, 12.0f, 0.1f), 0.0f, Format::signedDb, neutralAtStart);
        d.addFloat (ParamIds::mix, 1, "Mix", linear (0.0f, 1.0f, 0.0f), 1.0f, Format::percent, neutralAtStart);
        d.addBool (ParamIds::autoGain, 1, "Auto Gain", true);

        // The input side's seven parameters come first, then the output side's. With the 6 before
        // and the 8 after the loop this makes 28.
        for (const auto& side : { EqSide { ParamIds::inPrefix, "In", 3000.0f }, EqSide { ParamIds::outPrefix, "Out", 5000.0f } })
            declareEqualiserFamily (d, side);

        d.addChoice (ParamIds::mode, 1, "Mode", modeNames(), 0);
        d.addBool (ParamIds::bypass, 1, "Bypass", false);
        // The Q parameters stand here and not with their equaliser family, which keeps the indices
        // of the version 1 entries unchanged. The default 0.8 is the middle of qRange, hence
        // neutral at centre.
        d.addFloat (ParamIds::inMidQ, 2, "In Mid Q", ParameterFormats::qRange(), 0.8f, Format::q, neutralAtCentre);
        d.addFloat (ParamIds::outMidQ, 2, "Out Mid Q", ParameterFormats::qRange(), 0.8f, Format::q, neutralAtCentre);
        d.addBool (ParamIds::inEqOn, 3, "In EQ On", true);
        d.addBool (ParamIds::outEqOn, 3, "Out EQ On", true);
        d.addFloat (ParamIds::gateRelease, 4, "Gate Release", centred (10.0f, 1000.0f, 1.0f, 120.0f), 120.0f, Format::release, neutralAtStart);
        d.addFloat (ParamIds::gateFloor, 4, "Gate Floor", linear (-60.0f, 0.0f, 1.0f), -60.0f, Format::floor, neutralAtStart);
    }

    // Collects the created parameters in declaration order and owns them until createLayout passes
    // them on.
    struct LayoutBuilder final : Declarations
    {
        Params params;

        // The last argument has no name because a JUCE parameter has no place for it;
        // describeControl delivers it instead.
        void addFloat (const juce::String& id, int version, const juce::String& name, juce::NormalisableRange<float> range,
                       float defaultValue, Format format, bool) override
        {
            params.push_back (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { id, version }, name, range, defaultValue, ParameterFormats::attributes (format)));
        }

        void addBool (const juce::String& id, int version, const juce::String& name, bool defaultValue) override
        {
            params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, version }, name, defaultValue));
        }

        void addChoice (const juce::String& id, int version, const juce::String& name, const juce::StringArray& choices,
                        int defaultIndex) override
        {
            params.push_back (std::make_unique<juce::AudioParameterChoice> (
                juce::ParameterID { id, version }, name, choices, defaultIndex));
        }
    };

    // Compares the id of each continuous parameter with the wanted one. Switches and choices go to
    // empty overrides, so asking for one of them leaves found empty, just like an unknown id.
    struct ControlFinder final : Declarations
    {
        explicit ControlFinder (const juce::String& idToFind) : wanted (idToFind) {}

        void addFloat (const juce::String& id, int, const juce::String&, juce::NormalisableRange<float>, float,
                       Format format, bool centre) override
        {
            if (id == wanted)
                found = ControlDescription { format, centre };
        }

        void addBool (const juce::String&, int, const juce::String&, bool) override {}
        void addChoice (const juce::String&, int, const juce::String&, const juce::StringArray&, int) override {}

        juce::String wanted;
        std::optional<ControlDescription> found;
    };
}

const juce::StringArray& modeNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The position of a name is the value of the mode parameter; reordering would change
    // what an index selects.
    static const juce::StringArray names { "Germanium", "Silicon", "Tube" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    LayoutBuilder builder;
    declareAll (builder);
    // The layout moves the parameters out of the vector, which leaves only null pointers behind in
    // the builder.
    return { builder.params.begin(), builder.params.end() };
}

std::optional<ControlDescription> describeControl (const juce::String& id)
{
    // Each call walks the full list and builds its strings, which allocates, so it does not belong
    // on the audio thread.
    ControlFinder finder (id);
    declareAll (finder);
    return finder.found;
}
}
