/*
 * Implements the process-wide typeface store. The constructor turns four embedded font files into
 * typefaces and builds a GlyphCoverage for each from the same bytes, so every typeface is paired
 * with the code points it really has. The static helpers reach the instance through getInstance
 * and fall back to a plain font, or null, when it is absent. coverageFor maps a font back to its
 * coverage, by object identity first and by name and style second.
 */
#include "SharedGfx.h"

#include "PlimoResources.h"

namespace kelv
{
JUCE_IMPLEMENT_SINGLETON (SharedGfx)

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

SharedGfx::SharedGfx()
    : regular (makeTypeface (PlimoResources::PoppinsRegular_ttf, PlimoResources::PoppinsRegular_ttfSize)),
      medium (makeTypeface (PlimoResources::PoppinsMedium_ttf, PlimoResources::PoppinsMedium_ttfSize)),
      bold (makeTypeface (PlimoResources::PoppinsBold_ttf, PlimoResources::PoppinsBold_ttfSize)),
      symbols (makeTypeface (PlimoResources::DejaVuSans_ttf, PlimoResources::DejaVuSans_ttfSize)),
      regularGlyphs (PlimoResources::PoppinsRegular_ttf, (size_t) PlimoResources::PoppinsRegular_ttfSize),
      mediumGlyphs (PlimoResources::PoppinsMedium_ttf, (size_t) PlimoResources::PoppinsMedium_ttfSize),
      boldGlyphs (PlimoResources::PoppinsBold_ttf, (size_t) PlimoResources::PoppinsBold_ttfSize),
      symbolGlyphs (PlimoResources::DejaVuSans_ttf, (size_t) PlimoResources::DejaVuSans_ttfSize)
{
}

SharedGfx::~SharedGfx()
{
    // Only the instance the holder points at may clear it (a stray second object must not).
    clearSingletonInstance();
    symbols = nullptr;
    bold = nullptr;
    medium = nullptr;
    regular = nullptr;
}

juce::Font SharedGfx::fontWith (juce::Typeface::Ptr typeface, float height)
{
    // A null typeface gives the default font at the requested height.
    if (typeface == nullptr)
        return juce::Font (height);
    // withHeight keeps the typeface and its style; FontOptions does not exist in JUCE 7.
    return juce::Font (typeface).withHeight (height);
}

juce::Font SharedGfx::font (float height, int weight)
{
    return fontFrom (getInstance(), height, weight);
}

juce::Font SharedGfx::fontFrom (const SharedGfx* store, float height, int weight)
{
    if (store == nullptr)
        return juce::Font (height);
    return fontWith (weight >= 2 ? store->bold : (weight == 1 ? store->medium : store->regular), height);
}

juce::Typeface::Ptr SharedGfx::mediumTypeface()
{
    auto* gfx = getInstance();
    return gfx != nullptr ? gfx->medium : nullptr;
}

juce::Typeface::Ptr SharedGfx::symbolTypeface()
{
    auto* gfx = getInstance();
    return gfx != nullptr ? gfx->symbols : nullptr;
}

const GlyphCoverage* SharedGfx::coverageFor (const juce::Font& f) const
{
    const std::pair<const juce::Typeface*, const GlyphCoverage*> ours[] { { regular.get(), &regularGlyphs },
                                                                          { medium.get(), &mediumGlyphs },
                                                                          { bold.get(), &boldGlyphs },
                                                                          { symbols.get(), &symbolGlyphs } };

    // The first pass matches by pointer identity with one of the four stored typefaces; null
    // entries are skipped so they cannot match a font without a typeface.
    const auto* typeface = f.getTypefacePtr().get();
    for (auto& [t, coverage] : ours)
        if (t != nullptr && t == typeface)
            return coverage;

    // A font made from an earlier store has its own typeface object, but the same face.
    const auto name = f.getTypefaceName();
    const auto style = f.getTypefaceStyle();
    for (auto& [t, coverage] : ours)
        if (t != nullptr && t->getName() == name && t->getStyle() == style)
            return coverage;
    // Null for any other font; the symbol-text classifier then keeps every character in that font.
    return nullptr;
}
} // namespace kelv
