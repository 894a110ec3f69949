// One-line text with symbol fallback: the same placement as JUCE for plain strings, the
// symbols Poppins lacks drawn from a typeface that has them, the padlock as a path.
#include "Paint.h"
#include "Pixels.h"
#include "RecordingRenderer.h"
#include "kelv/SharedGfx.h"
#include "kelv/SymbolText.h"

#include <gtest/gtest.h>

using editor_testing::record;
using kelv::GlyphSource;
using kelv::SharedGfx;

namespace
{
const juce::String listedSymbols = juce::String (juce::CharPointer_UTF8 ("→◂▸◎↶▾●◄❄♪♬▮"));
const juce::juce_wchar padlock = kelv::padlockCodePoint;

juce::String utf8 (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}

juce::String withoutSpacesAndPadlocks (const juce::String& s)
{
    juce::String out;
    for (auto c : s.removeCharacters (" "))
        if (c != padlock)
            out += juce::String::charToString (c);
    return out;
}

// What FreeType would draw when the typeface lacks the glyph (see GlyphCoverageTests).
bool isNotdefBox (const juce::Typeface::Ptr& typeface, juce::juce_wchar c)
{
    juce::Path glyph, notdef;
    typeface->getOutlineForGlyph ((int) c, glyph);
    typeface->getOutlineForGlyph (0x10fffd, notdef);
    return glyph == notdef;
}
} // namespace

TEST (SymbolText, EachCodePointGoesToATypefaceThatHasIt)
{
    for (int weight : { 0, 1, 2 })
    {
        const auto font = SharedGfx::font (12.0f, weight);
        for (auto c : listedSymbols)
            EXPECT_EQ (kelv::glyphSourceFor (font, c), GlyphSource::symbols) << weight << " U+" << (int) c;
        for (auto c : utf8 ("AZaz09 #.·óÓñ%"))
            EXPECT_EQ (kelv::glyphSourceFor (font, c), GlyphSource::font) << weight << " U+" << (int) c;
        EXPECT_EQ (kelv::glyphSourceFor (font, padlock), GlyphSource::padlock);
        EXPECT_EQ (kelv::glyphSourceFor (font, 0x10fffd), GlyphSource::font); // in no typeface: stays
    }
    // A font that is none of ours is drawn as given.
    EXPECT_EQ (kelv::glyphSourceFor (juce::Font (12.0f), 0x2192), GlyphSource::font);
}

TEST (SymbolText, PlainTextIsPlacedExactlyAsJuceDoes)
{
    using J = juce::Justification;
    struct Case
    {
        const char* text;
        juce::Rectangle<float> area;
        int justification;
        float kerning;
    };
    const Case cases[] {
        { "GENERAR", { 10, 5, 128, 40 }, J::centred, 0.0f },
        { "ESTILO", { 654, 25, 50, 40 }, J::centredLeft, 1.5f / 9.0f },
        { "BPM DAW", { 20.5f, 3.25f, 52, 40 }, J::centredRight, 0.0f },
        { "Perreo Stutter 01", { 0, 0, 60, 20 }, J::centredLeft, 0.0f }, // curtailed
        { "Vocal Chops Lentos", { 0, 0, 70, 30 }, J::centred, 0.2f },    // curtailed, tracked
        { "P01", { 414, 25, 40, 40 }, J::topLeft, 0.0f },
        { "AUTO", { 1150, 25, 40, 40 }, J::bottomRight, 0.1f },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto font = SharedGfx::font (12.0f, 1);
        font.setExtraKerningFactor (c.kerning);
        const auto paint = [&] (bool ours)
        {
            return record (1440, 80,
                           [&] (juce::Graphics& g)
                           {
                               g.setFont (font);
                               g.setColour (juce::Colours::white);
                               if (ours)
                                   kelv::drawText (g, c.text, c.area, J (c.justification));
                               else
                                   g.drawText (c.text, c.area, J (c.justification), false);
                           });
        };
        const auto juceLine = paint (false), ourLine = paint (true);
        ASSERT_EQ (ourLine.renderer->text(), juceLine.renderer->text());
        for (size_t i = 0; i < ourLine.glyphs().size(); ++i)
        {
            EXPECT_NEAR (ourLine.glyphs()[i].baseline.x, juceLine.glyphs()[i].baseline.x, 1.0e-3f) << i;
            EXPECT_NEAR (ourLine.glyphs()[i].baseline.y, juceLine.glyphs()[i].baseline.y, 1.0e-3f) << i;
        }
        EXPECT_NEAR (kelv::stringWidth (font, c.text), font.getStringWidthFloat (c.text), 1.0e-3f);
    }
}

TEST (SymbolText, FittedTextMatchesJuceForPlainText)
{
    struct Case
    {
        const char* text;
        int width;
    };
    const Case cases[] { { "Reggaetón", 200 }, { "Abrir carpeta de exportación", 150 }, { "PRESETS DE FABRICA", 60 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const juce::Rectangle<int> area (12, 0, c.width, 24);
        const auto paint = [&] (bool ours)
        {
            return record (300, 30,
                           [&] (juce::Graphics& g)
                           {
                               g.setFont (SharedGfx::font (14.0f, 0));
                               g.setColour (juce::Colours::white);
                               if (ours)
                                   kelv::drawFittedText (g, utf8 (c.text), area, juce::Justification::centredLeft);
                               else
                                   g.drawFittedText (utf8 (c.text), area, juce::Justification::centredLeft, 1);
                           });
        };
        const auto juceLine = paint (false), ourLine = paint (true);
        ASSERT_EQ (ourLine.renderer->text(), juceLine.renderer->text());
        for (size_t i = 0; i < ourLine.glyphs().size(); ++i)
        {
            EXPECT_NEAR (ourLine.glyphs()[i].baseline.x, juceLine.glyphs()[i].baseline.x, 1.0e-3f) << i;
            EXPECT_NEAR (ourLine.glyphs()[i].font.getHorizontalScale(), juceLine.glyphs()[i].font.getHorizontalScale(),
                         1.0e-4f);
        }
    }
}

TEST (SymbolText, NoSymbolIsDrawnAsAMissingGlyphBox)
{
    juce::StringArray texts;
    for (auto c : listedSymbols)
        texts.add (juce::String::charToString (c));
    texts.addArray (juce::StringArray { utf8 ("◎ GENERAR"), utf8 ("↶"), utf8 ("▾"), utf8 ("🔒"), utf8 ("🔒x4"),
                                        utf8 ("◂ ▸"), utf8 ("Trap ▾"), utf8 ("● ADELANTE"), utf8 ("◄ REVERSA"),
                                        utf8 ("❄ Congelado (no captura)"), utf8 ("♪ Afinar a La menor"), utf8 ("▮▮▮"),
                                        utf8 ("C3 → D#4"), utf8 ("◄ REV · x2") });
    const juce::Colour ink (0xffffb02e);

    for (int weight : { 0, 1, 2 })
        for (auto& text : texts)
        {
            SCOPED_TRACE (text + " weight " + juce::String (weight));
            const juce::Rectangle<float> area (10, 10, 300, 40);
            const auto r =
                record (320, 60,
                        [&] (juce::Graphics& g)
                        { plui::drawText (g, text, area, 18.0f, weight, ink, juce::Justification::centred, 0.0f); });

            // The strings stay as given: every character but the padlock is a glyph, in order.
            EXPECT_EQ (r.renderer->text(), withoutSpacesAndPadlocks (text));
            for (auto& g : r.glyphs())
            {
                EXPECT_FALSE (isNotdefBox (g.font.getTypefacePtr(), g.codePoint))
                    << "U+" << juce::String::toHexString ((int) g.codePoint) << " in " << g.typefaceName;
                EXPECT_EQ (g.colour(), ink);
                EXPECT_FLOAT_EQ (g.height, 18.0f);
                EXPECT_EQ (g.typefaceName, listedSymbols.containsChar (g.codePoint) ? "DejaVu Sans" : "Poppins");
            }

            // Each padlock is one filled path in the text colour, about the size of a capital.
            const int padlocks = text.length() - text.removeCharacters (juce::String::charToString (padlock)).length();
            int lockFills = 0;
            for (auto& f : r.fills())
                if (f.kind == editor_testing::FillRecord::Kind::path)
                {
                    ++lockFills;
                    EXPECT_EQ (f.colour(), ink);
                    EXPECT_TRUE (area.contains (f.bounds));
                    EXPECT_GT (f.bounds.getHeight(), 0.4f * 18.0f);
                    EXPECT_LT (f.bounds.getHeight(), 0.75f * 18.0f);
                    EXPECT_LT (f.bounds.getWidth(), 0.72f * 18.0f);
                }
            EXPECT_EQ (lockFills, padlocks > 0 ? 1 : 0);
        }
}

TEST (SymbolText, MixedLineKeepsOrderBaselineJustificationAndTracking)
{
    const auto text = utf8 ("◎ GENERAR");
    const juce::Rectangle<float> area (790, 25, 128, 40);
    const auto line = [&] (float tracking)
    {
        return record (1000, 80,
                       [&] (juce::Graphics& g) {
                           plui::drawText (g, text, area, 12.0f, 2, juce::Colours::white, juce::Justification::centred,
                                           tracking);
                       });
    };
    const auto plain = line (0.0f), tracked = line (2.0f);
    const auto& glyphs = tracked.glyphs();
    ASSERT_EQ (glyphs.size(), 8u);

    for (size_t i = 1; i < glyphs.size(); ++i)
    {
        EXPECT_GT (glyphs[i].baseline.x, glyphs[i - 1].baseline.x);
        EXPECT_FLOAT_EQ (glyphs[i].baseline.y, glyphs[0].baseline.y);
    }
    // Eight steps from the first character to the last, each two pixels wider.
    const auto span = [] (const editor_testing::Recording& r)
    { return r.glyphs().back().baseline.x - r.glyphs().front().baseline.x; };
    EXPECT_NEAR (span (tracked) - span (plain), 16.0f, 0.01f);

    // Centred as one line: equal room left of the first and right of the last advance.
    const auto width = plui::textWidth (text, 12.0f, 2, 2.0f);
    EXPECT_NEAR (glyphs.front().baseline.x - area.getX(), (area.getWidth() - width) / 2.0f, 1.0e-3f);

    // The width is the sum of the runs, each measured in its own typeface.
    auto bold = SharedGfx::font (12.0f, 2);
    const auto symbols = kelv::symbolFontFor (bold);
    EXPECT_NEAR (plui::textWidth (text, 12.0f, 2, 0.0f),
                 symbols.getStringWidthFloat (utf8 ("◎")) + bold.getStringWidthFloat (" GENERAR"), 1.0e-3f);
}

TEST (SymbolText, PadlockInkIsInTheTextColour)
{
    const auto r = record (40, 40,
                           [&] (juce::Graphics& g)
                           {
                               plui::drawText (g, utf8 ("🔒"), { 0, 0, 40, 40 }, 30.0f, 2, juce::Colours::white,
                                               juce::Justification::centred, 0.0f);
                           });
    ASSERT_EQ (r.fills().size(), 1u);
    const auto lock = r.fills()[0].bounds;
    EXPECT_NEAR (lock.getCentreX(), 20.0f, 0.5f);
    // Solid white inside the body, nothing far outside the shape.
    EXPECT_TRUE (
        editor_testing::allPixelsNear (r.image, { 14, (int) lock.getBottom() - 5, 12, 3 }, juce::Colours::white));
    EXPECT_EQ (editor_testing::countPixelsNear (r.image, { 0, 0, 40, (int) lock.getY() - 1 }, juce::Colours::black),
               40 * ((int) lock.getY() - 1));
}
