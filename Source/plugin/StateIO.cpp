#include "StateIO.h"

#include <cmath>
#include <set>
#include <string_view>

namespace StateIO
{
namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // Brings a restored tree into the shape the parameter state takes over safely:
    // a stored value that is not a finite number counts as missing (the parameter's
    // default), and a parameter the tree does not mention keeps its current value.
    // The parameter state finds a parameter's child by its id whatever the child's
    // type, so every child's value is checked, not only those of PARAM children.
    void prepareForRestore (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        // A parameter given twice: JUCE sets it from each child in turn and then keeps only the
        // last one in step with it, so the others would stay in the saved block with values the
        // parameter no longer has. The last one is what the parameter is set to; it alone stays.
        std::set<juce::String> seen;
        for (int i = tree.getNumChildren() - 1; i >= 0; --i)
            if (const auto id = tree.getChild (i).getProperty (idProperty); ! id.isVoid()
                && ! seen.insert (id.toString()).second)
                tree.removeChild (i, nullptr);

        for (auto child : tree)
            if (child.hasProperty (valueProperty) && ! isFiniteNumber (child.getProperty (valueProperty)))
                child.removeProperty (valueProperty, nullptr);

        for (auto* parameter : state.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;

            if (tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                continue;

            juce::ValueTree child (paramType);
            child.setProperty (idProperty, ranged->paramID, nullptr);
            child.setProperty (valueProperty, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    // A factory preset's tree takes over the root properties the state has now (the
    // editor's; the marker goes with them), and loses its bypass child,
    // so that the bypass switch keeps its current value as any parameter the tree does
    // not mention does.
    void keepAllButTheSound (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        tree.copyPropertiesFrom (state.state, nullptr);

        if (auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (state.processor.getBypassParameter()))
            for (auto child = tree.getChildWithProperty (idProperty, bypass->paramID); child.isValid();
                 child = tree.getChildWithProperty (idProperty, bypass->paramID))
                tree.removeChild (child, nullptr);
    }

    // UTF-8 as the standard defines it (RFC 3629), up to the first zero byte or `size`
    // bytes: every sequence complete and in its shortest form, no surrogates, nothing
    // above U+10FFFF. JUCE's own check lets overlong forms through (0xC0 0xB2 for "2"),
    // which its reader then takes apart differently from how it writes them back.
    bool isWellFormedUtf8 (const unsigned char* text, int size)
    {
        for (int i = 0; i < size && text[i] != 0;)
        {
            const auto lead = text[i];
            int following = 0;
            unsigned char low = 0x80, high = 0xbf;   // the range of the byte after the lead

            if (lead < 0x80)                   following = 0;
            else if (lead >= 0xc2 && lead <= 0xdf) following = 1;
            else if (lead == 0xe0)             { following = 2; low = 0xa0; }
            else if (lead == 0xed)             { following = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef) following = 2;
            else if (lead == 0xf0)             { following = 3; low = 0x90; }
            else if (lead == 0xf4)             { following = 3; high = 0x8f; }
            else if (lead >= 0xf1 && lead <= 0xf3) following = 3;
            else                               return false;

            if (i + following >= size && following > 0)
                return false;

            for (int k = 1; k <= following; ++k)
            {
                const auto byte = text[i + k];
                if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                    return false;
            }

            i += 1 + following;
        }

        return true;
    }

    // The text part of a block is the part the XML reader gets: after the 8-byte header, as
    // many bytes as the length field says or as there are. JUCE's XML reader trusts that text
    // to be UTF-8 and reads past its end on a broken sequence, so a block whose text is not
    // well-formed UTF-8 counts as damaged.
    bool hasValidText (const void* data, int sizeInBytes)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length <= 0)
            return false;

        return isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (bytes + 8), juce::jmin (sizeInBytes - 8, length));
    }

    // Saved blocks hold elements only, after the one leading XML declaration. JUCE's XML
    // reader can loop for ever on a processing instruction further in, so a text with
    // any other markup ("<?" after the start, "<!" anywhere) counts as damaged too.
    bool hasOnlyElementMarkup (const void* data, int sizeInBytes)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto text = std::string_view (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, length));

        return text.find ("<!") == std::string_view::npos
            && text.find ("<?", 1) == std::string_view::npos;
    }

    // XML allows each attribute name once per element. JUCE's reader keeps repeated ones,
    // and the tree made from them would set a parameter from one value and save another.
    bool hasUniqueAttributes (const juce::XmlElement& element)
    {
        const int count = element.getNumAttributes();
        for (int i = 1; i < count; ++i)
            for (int j = 0; j < i; ++j)
                if (element.getAttributeName (i) == element.getAttributeName (j))
                    return false;

        for (auto* child : element.getChildIterator())
            if (! hasUniqueAttributes (*child))
                return false;

        return true;
    }
}

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;
    if (value.isDouble())
        return std::isfinite ((double) value);
    if (! value.isString())
        return false;

    const auto text = value.toString().trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789"))
        return false;

    return ! hasOverlongExponent (text) && std::isfinite (text.getDoubleValue());
}

bool hasOverlongExponent (const juce::String& text)
{
    const auto exponent = text.fromFirstOccurrenceOf ("e", false, true).trimCharactersAtStart ("+-0");
    return exponent.length() > 4;
}

void save (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData, const RootProperties& complete)
{
    destData.reset();
    auto copy = state.copyState();

    if (complete)
        complete (copy);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes, const RootProperties& take)
{
    if (data == nullptr || sizeInBytes <= 8 || ! hasValidText (data, sizeInBytes) || ! hasOnlyElementMarkup (data, sizeInBytes))
        return false;

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (state.state.getType().toString())
        || ! hasUniqueAttributes (*xml))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    const auto isFactoryPreset = tree.hasProperty (factoryPresetProperty);
    if (isFactoryPreset)
        keepAllButTheSound (state, tree);

    prepareForRestore (state, tree);

    if (take && ! isFactoryPreset)
        take (tree);

    state.replaceState (tree);
    return true;
}
}
