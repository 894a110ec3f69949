// The character-map reader against what FreeType really draws: a code point is covered
// exactly when its outline is not the font's .notdef box.
#include "PlimoResources.h"
#include "kelv/GlyphCoverage.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
struct FontFile
{
    const char* name;
    const char* data;
    int size;
};

const FontFile fontFiles[] {
    { "Poppins Regular", PlimoResources::PoppinsRegular_ttf, PlimoResources::PoppinsRegular_ttfSize },
    { "Poppins Medium", PlimoResources::PoppinsMedium_ttf, PlimoResources::PoppinsMedium_ttfSize },
    { "Poppins Bold", PlimoResources::PoppinsBold_ttf, PlimoResources::PoppinsBold_ttfSize },
    { "DejaVu Sans", PlimoResources::DejaVuSans_ttf, PlimoResources::DejaVuSans_ttfSize },
};

// U+10FFFD (private use, last plane) is in none of these fonts: its outline is the .notdef box.
bool drawsNotdefBox (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Path glyph, notdef;
    typeface.getOutlineForGlyph ((int) c, glyph);
    typeface.getOutlineForGlyph (0x10fffd, notdef);
    return glyph == notdef;
}
} // namespace

TEST (GlyphCoverage, AgreesWithTheGlyphsFreeTypeDraws)
{
    const std::pair<juce::juce_wchar, juce::juce_wchar> ranges[] {
        { 0x21, 0x24f },
        { 0x370, 0x3ff },
        { 0x2000, 0x2bff },
        { 0x1f510, 0x1f514 },
    };

    for (auto& file : fontFiles)
    {
        SCOPED_TRACE (file.name);
        // A typeface of its own, so the shared ones do not fill up with test glyphs.
        auto typeface = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
        const kelv::GlyphCoverage coverage (file.data, (size_t) file.size);
        ASSERT_FALSE (coverage.isEmpty());

        int covered = 0, mismatches = 0;
        for (auto [first, last] : ranges)
            for (auto c = first; c <= last; ++c)
            {
                const bool real = ! drawsNotdefBox (*typeface, c);
                covered += real ? 1 : 0;
                if (coverage.contains (c) != real && ++mismatches <= 5)
                    ADD_FAILURE() << "U+" << juce::String::toHexString ((int) c).toStdString() << " coverage says "
                                  << coverage.contains (c) << ", FreeType draws " << (real ? "a glyph" : ".notdef");
            }
        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (covered, 200); // Latin at least
    }
}

TEST (GlyphCoverage, KnownCodePoints)
{
    const kelv::GlyphCoverage poppins (PlimoResources::PoppinsRegular_ttf,
                                       (size_t) PlimoResources::PoppinsRegular_ttfSize);
    const kelv::GlyphCoverage dejaVu (PlimoResources::DejaVuSans_ttf, (size_t) PlimoResources::DejaVuSans_ttfSize);

    const auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    for (auto c : utf8 ("Az #óÓ·é"))
        EXPECT_TRUE (poppins.contains (c)) << (int) c;
    for (auto c : utf8 ("→◂▸◎↶▾●◄❄♪♬▮🔒"))
        EXPECT_FALSE (poppins.contains (c)) << (int) c;
    for (auto c : utf8 ("→◂▸◎↶▾●◄❄♪♬▮A"))
        EXPECT_TRUE (dejaVu.contains (c)) << (int) c;
    EXPECT_FALSE (dejaVu.contains (0x1f512));
    EXPECT_FALSE (poppins.contains (0x110000));
}

TEST (GlyphCoverage, DamagedDataCoversNothing)
{
    const auto& file = fontFiles[0];
    EXPECT_TRUE (kelv::GlyphCoverage (nullptr, 1000).isEmpty());
    for (size_t size : { (size_t) 0, (size_t) 3, (size_t) 12, (size_t) 100, (size_t) 400 })
        EXPECT_TRUE (kelv::GlyphCoverage (file.data, size).isEmpty()) << size;

    // Cut in the middle: whatever survives, reading it must stay inside the data.
    const kelv::GlyphCoverage half (file.data, (size_t) file.size / 2);
    EXPECT_FALSE (half.contains (0x1f512));
}
