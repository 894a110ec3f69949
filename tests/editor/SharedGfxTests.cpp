// The typeface store and the maker's colour tables.
#include "Pixels.h"
#include "RecordingRenderer.h"
#include "kelv/Palette.h"
#include "kelv/SharedGfx.h"

#include <gtest/gtest.h>

using kelv::SharedGfx;

namespace
{
juce::Typeface::Ptr storedTypeface (int weight)
{
    auto* gfx = SharedGfx::getInstance();
    return weight >= 2 ? gfx->bold : (weight == 1 ? gfx->medium : gfx->regular);
}
} // namespace

TEST (SharedGfx, WeightChoosesTheFace)
{
    struct Case
    {
        float height;
        int weight;
        const char* style;
        int face;
    };
    const Case cases[] {
        { 12.0f, 2, "Bold", 2 },    { 12.0f, 7, "Bold", 2 },  { 9.0f, 0, "Regular", 0 },
        { 9.0f, -1, "Regular", 0 }, { 9.0f, 1, "Medium", 1 }, { 36.0f, 2, "Bold", 2 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " / " + juce::String (c.weight));
        const auto font = SharedGfx::font (c.height, c.weight);
        EXPECT_EQ (font.getTypefaceName(), "Poppins");
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);
        EXPECT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_EQ (font.getTypefacePtr(), storedTypeface (c.face));
    }
}

TEST (SharedGfx, TypefacesAreSharedAcrossCalls)
{
    auto* gfx = SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    EXPECT_EQ (SharedGfx::getInstance(), gfx);
    EXPECT_EQ (SharedGfx::font (10.0f, 2).getTypefacePtr(), SharedGfx::font (30.0f, 5).getTypefacePtr());
    EXPECT_EQ (SharedGfx::mediumTypeface(), gfx->medium);
    EXPECT_EQ (SharedGfx::symbolTypeface(), gfx->symbols);
    EXPECT_EQ (gfx->symbols->getName(), "DejaVu Sans");
    for (auto& t : { gfx->regular, gfx->medium, gfx->bold, gfx->symbols })
        EXPECT_NE (t, nullptr);
}

TEST (SharedGfx, RecreatedAfterDeletionAndOldFontsStillDraw)
{
    const auto before = SharedGfx::font (20.0f, 2);
    const auto oldBold = before.getTypefacePtr();

    SharedGfx::deleteInstance();
    EXPECT_EQ (SharedGfx::getInstanceWithoutCreating(), nullptr);

    const auto after = SharedGfx::font (20.0f, 2);
    ASSERT_NE (SharedGfx::getInstanceWithoutCreating(), nullptr);
    EXPECT_NE (after.getTypefacePtr(), oldBold);
    EXPECT_EQ (after.getTypefaceStyle(), "Bold");

    // The font from the deleted store keeps its typeface and still puts ink down.
    const auto r = editor_testing::record (120, 40,
                                           [&] (juce::Graphics& g)
                                           {
                                               g.setFont (before);
                                               g.setColour (juce::Colours::white);
                                               g.drawText ("PLIMO", juce::Rectangle<float> (0, 0, 120, 40),
                                                           juce::Justification::centred);
                                           });
    ASSERT_EQ (r.renderer->text(), "PLIMO");
    EXPECT_EQ (r.glyphs()[0].font.getTypefacePtr(), oldBold);
    EXPECT_GT (editor_testing::countPixelsNear (r.image, r.image.getBounds(), juce::Colours::white, 40), 20);
}

TEST (SharedGfx, StrayInstanceLeavesTheHolderAlone)
{
    auto* current = SharedGfx::getInstance();
    {
        SharedGfx stray;
    }
    EXPECT_EQ (SharedGfx::getInstanceWithoutCreating(), current);
}

TEST (SharedGfx, MissingStoreOrTypefaceGivesAPlainFont)
{
    SharedGfx empty;
    empty.regular = nullptr;
    empty.medium = nullptr;
    empty.bold = nullptr;

    const SharedGfx* stores[] { nullptr, &empty };
    for (auto* store : stores)
        for (int weight : { -1, 0, 1, 2, 7 })
        {
            const auto font = SharedGfx::fontFrom (store, 11.0f, weight);
            EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
            EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
        }
    EXPECT_EQ (SharedGfx::fontWith (nullptr, 8.0f).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (Palette, FixedEntries)
{
    const juce::uint32 expected[] { 0xffe9eef8, 0xff7c879a, 0xff4a5568, 0xff1c2432, 0xff10151f, 0xff0a0d14, 0xff05080d,
                                    0x0effffff, 0xff1a2230, 0xff0b1018, 0xff070a10, 0xff2b3546, 0xff151c28 };
    const auto& p = kelv::palette();
    ASSERT_EQ (p.size(), std::size (expected));
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ (p[i].getARGB(), expected[i]) << "index " << i;
    EXPECT_EQ (&kelv::palette(), &p);

    const auto& a = kelv::accentColours();
    ASSERT_EQ (a.size(), 2u);
    EXPECT_EQ (a[0].getARGB(), 0xff24c9ffu);
    EXPECT_EQ (a[1].getARGB(), 0xffb46bffu);
    EXPECT_EQ (&kelv::accentColours(), &a);
}
