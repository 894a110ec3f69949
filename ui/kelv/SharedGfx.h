#pragma once

#include "GlyphCoverage.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace kelv
{
// The process-wide store of the embedded typefaces: the three Poppins weights every text is
// drawn in, and DejaVu Sans for the symbols Poppins lacks (JUCE 7 has no font fallback for
// typefaces made from memory). The font files are decoded once per process; fonts handed
// out keep their own typeface reference, so they outlive the store.
class SharedGfx : public juce::DeletedAtShutdown
{
public:
    SharedGfx();           // [message] (made by getInstance)
    ~SharedGfx() override; // [message]

    // Poppins at the height; weight 2 or more Bold, 1 Medium, anything else Regular.
    // Without a store or a typeface it gives a plain font of that height.
    static juce::Font font (float height, int weight); // [message]

    // font() for a given store (null allowed): the typeface of the weight, or a plain font.
    static juce::Font fontFrom (const SharedGfx* store, float height, int weight); // [message]

    // A new reference to Poppins Medium, or null when there is no store.
    static juce::Typeface::Ptr mediumTypeface(); // [message]

    // A new reference to DejaVu Sans, the symbol typeface, or null when there is no store.
    static juce::Typeface::Ptr symbolTypeface(); // [message]

    // The font of the typeface at the height, or a plain font of that height for no typeface.
    static juce::Font fontWith (juce::Typeface::Ptr typeface, float height); // [message]

    // The code points that the stored typeface of this name and style really has, or null
    // when the font is none of ours.
    const GlyphCoverage* coverageFor (const juce::Font& font) const; // [message]

    const GlyphCoverage& symbolCoverage() const noexcept { return symbolGlyphs; } // [message]

    juce::Typeface::Ptr regular, medium, bold, symbols;

    JUCE_DECLARE_SINGLETON (SharedGfx, false)

private:
    GlyphCoverage regularGlyphs, mediumGlyphs, boldGlyphs, symbolGlyphs;

    JUCE_DECLARE_NON_COPYABLE (SharedGfx)
};
} // namespace kelv
