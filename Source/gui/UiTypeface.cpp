/*
 * Decides once, when the shared object is constructed, between the installed system face and the
 * embedded one. A null `embedded` stands for the named font, and fontOfHeight() branches on that
 * alone.
 */
#include "UiTypeface.h"

#include "GuiConstants.h"

#include <BinaryData.h>

namespace
{
    bool systemFaceInstalled()
    {
        // Both the family and the style must be present; the family alone is not enough.
        return juce::Font::findAllTypefaceNames().contains (UiTypeface::systemName)
            && juce::Font::findAllTypefaceStyles (UiTypeface::systemName).contains (UiTypeface::systemStyle);
    }

    juce::Typeface::Ptr loadEmbeddedFace()
    {
        if (systemFaceInstalled())
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::VelmorantCondensedSemiBold_ttf,
                                                            (size_t) BinaryData::VelmorantCondensedSemiBold_ttfSize);

        // A face that could not be read has no name; the named font is then the better choice.
        return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
    }
}

UiTypeface::UiTypeface()
    : embedded (loadEmbeddedFace())
{
}

UiTypeface::~UiTypeface() = default;

juce::Font UiTypeface::fontOfHeight (float height) const
{
    if (embedded != nullptr)
        return juce::Font (embedded).withHeight (height);

    return juce::Font (systemName, systemStyle, height);
}

juce::Font uiFont (float height)
{
    // Shares the typeface if someone already holds it; otherwise it is created for this call and
    // released again at the end, repeating the font search.
    const juce::SharedResourcePointer<UiTypeface> typeface;
    return typeface->fontOfHeight (height);
}
