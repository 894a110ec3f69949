/*
 * Lays out and draws single lines of text in which each character comes from the current font,
 * from the embedded symbol typeface, or from a drawn padlock, chosen by the glyph coverage the
 * shared store holds. arrangeLine splits the text into runs of one source, positions each run with
 * that run's font, and records which glyphs are padlocks. drawLine then draws the glyphs and fills
 * padlock paths in their place. drawText and drawFittedText place such a line in a box; the latter
 * squeezes it and ends it in three dots, and stringWidth measures it.
 */
#include "SymbolText.h"

#include "SharedGfx.h"

#include <optional>

namespace kelv
{
namespace
{
// The padlock's advance in font heights: a little narrower than a capital O in Poppins.
constexpr float padlockAdvance = 0.72f;

bool isSpace (juce::juce_wchar c)
{
    // The same test JUCE uses when it lays out a line.
    return c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060 || juce::CharacterFunctions::isWhitespace (c);
}

// Looks the font's coverage up once per line, not once per character.
struct Classifier
{
    // Without a store both pointers stay null, and every character then goes to the font.
    explicit Classifier (const juce::Font& font)
    {
        if (auto* gfx = SharedGfx::getInstance())
        {
            fontGlyphs = gfx->coverageFor (font);
            symbolGlyphs = &gfx->symbolCoverage();
        }
    }

    GlyphSource operator() (juce::juce_wchar c) const
    {
        // Control characters, spaces and anything the font has stay in the font, as does every
        // character when the font is not one of the store's.
        if (fontGlyphs == nullptr || c < 0x20 || isSpace (c) || fontGlyphs->contains (c))
            return GlyphSource::font;
        // symbolGlyphs is set together with fontGlyphs, so it is non-null whenever this line is
        // reached.
        if (symbolGlyphs->contains (c))
            return GlyphSource::symbols;
        // The padlock is drawn only when neither typeface has the code point.
        return c == padlockCodePoint ? GlyphSource::padlock : GlyphSource::font;
    }

    const GlyphCoverage* fontGlyphs = nullptr;
    const GlyphCoverage* symbolGlyphs = nullptr;
};
} // namespace

GlyphSource glyphSourceFor (const juce::Font& font, juce::juce_wchar codePoint)
{
    return Classifier (font) (codePoint);
}

juce::Font symbolFontFor (const juce::Font& font)
{
    // Copies the horizontal scale, kerning and underline so symbol glyphs match the surrounding
    // text; with no store the result is a plain font of the same height.
    auto symbols = SharedGfx::fontWith (SharedGfx::symbolTypeface(), font.getHeight());
    symbols.setHorizontalScale (font.getHorizontalScale());
    symbols.setExtraKerningFactor (font.getExtraKerningFactor());
    symbols.setUnderline (font.isUnderlined());
    return symbols;
}

TextLine arrangeLine (const juce::Font& font, const juce::String& text, float x, float baselineY, float maxWidth)
{
    TextLine line;
    const Classifier classify (font);
    // Built on the first symbol run only, then reused for the rest of the line.
    std::optional<juce::Font> symbolFont;
    float cursor = 0.0f; // from x

    auto next = text.getCharPointer();
    // Each pass takes the longest run of characters that share one source.
    while (! next.isEmpty())
    {
        const auto source = classify (*next);
        const auto runStart = next;
        while (! next.isEmpty() && classify (*next) == source)
            ++next;

        if (source == GlyphSource::padlock)
        {
            // For example, height 20 with no extra kerning and a scale of 1 gives 0.72 × 20 = 14.4
            // per padlock.
            const auto width =
                (padlockAdvance + font.getExtraKerningFactor()) * font.getHeight() * font.getHorizontalScale();
            for (auto c = runStart; c != next; ++c)
            {
                // A padlock that would end more than 1 unit past maxWidth ends the whole line
                // there, the same rule the glyph runs below follow.
                if (cursor + width > maxWidth + 1.0f)
                    return line;
                // Its glyph index is kept so drawLine can swap the glyph for a path; the indices
                // are recorded in ascending order.
                line.padlocks.push_back (line.glyphs.getNumGlyphs());
                line.glyphs.addGlyph (
                    { font, padlockCodePoint, (int) padlockCodePoint, x + cursor, baselineY, width, false });
                cursor += width;
            }
            continue;
        }

        if (source == GlyphSource::symbols && ! symbolFont.has_value())
            symbolFont = symbolFontFor (font);
        const auto& runFont = source == GlyphSource::symbols ? *symbolFont : font;

        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        // Each run is positioned on its own, so kerning never crosses a change of source; offsets
        // holds one entry more than the glyphs, the last being the run's total advance.
        runFont.getGlyphPositions (juce::String (runStart, next), glyphNumbers, offsets);

        auto c = runStart;
        // Stops when either the glyph numbers or the characters run out, so a mismatch between the
        // two counts cannot read past either.
        for (int i = 0; i < glyphNumbers.size() && c != next; ++i)
        {
            const auto left = cursor + offsets[i];
            const auto right = cursor + offsets[i + 1];
            if (right > maxWidth + 1.0f) // JUCE's own curtailing rule
                return line;
            const auto character = c.getAndAdvance();
            line.glyphs.addGlyph (
                { runFont, character, glyphNumbers[i], x + left, baselineY, right - left, isSpace (character) });
        }
        // The cursor advances by the run's full width, so the next run starts where this one
        // ended.
        cursor += offsets.isEmpty() ? 0.0f : offsets.getLast();
    }
    return line;
}

float stringWidth (const juce::Font& font, const juce::String& text)
{
    // Arranged at x = 0, so the last glyph's right edge is the width; empty text gives 0.
    const auto line = arrangeLine (font, text, 0.0f, 0.0f);
    const auto n = line.glyphs.getNumGlyphs();
    return n > 0 ? line.glyphs.begin()[n - 1].getRight() : 0.0f;
}

juce::Path padlockPath (float x, float baselineY, float advance, float fontHeight)
{
    // Every size is a fraction of the font height: at height 20 the body is 9.2 wide and 6 tall,
    // centred in the advance with its bottom on the baseline.
    const auto h = fontHeight;
    const auto bodyWidth = 0.46f * h;
    const auto bodyHeight = 0.30f * h;
    const auto cx = x + advance * 0.5f;
    const auto bodyTop = baselineY - bodyHeight;

    juce::Path lock;
    lock.addRoundedRectangle (cx - bodyWidth * 0.5f, bodyTop, bodyWidth, bodyHeight, 0.06f * h);

    // The shackle: two short legs joined by a half circle, stroked, rising from the body.
    const auto radius = 0.15f * h;
    const auto legTop = bodyTop - 0.06f * h;
    juce::Path shackle;
    // The legs start 0.02 h inside the body so that the stroke overlaps it, leaving no gap.
    shackle.startNewSubPath (cx - radius, bodyTop + 0.02f * h);
    shackle.lineTo (cx - radius, legTop);
    // The arc runs from −halfPi to +halfPi, passing over the top from the left leg to the right.
    shackle.addCentredArc (cx, legTop, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi);
    shackle.lineTo (cx + radius, bodyTop + 0.02f * h);

    juce::Path stroked;
    juce::PathStrokeType (0.075f * h).createStrokedPath (stroked, shackle);
    lock.addPath (stroked);
    // Non-zero winding fills the overlap of body and shackle solidly instead of leaving a hole.
    lock.setUsingNonZeroWinding (true);
    return lock;
}

void drawLine (juce::Graphics& g, const TextLine& line)
{
    if (line.padlocks.empty())
    {
        line.glyphs.draw (g);
        return;
    }

    juce::GlyphArrangement glyphs;
    juce::Path locks;
    size_t nextLock = 0;
    const auto n = line.glyphs.getNumGlyphs();
    for (int i = 0; i < n; ++i)
    {
        const auto& pg = line.glyphs.begin()[i];
        // padlocks is ascending, so a single index walks it in step with the glyphs.
        if (nextLock < line.padlocks.size() && line.padlocks[nextLock] == i)
        {
            ++nextLock;
            locks.addPath (padlockPath (pg.getLeft(), pg.getBaselineY(), pg.getRight() - pg.getLeft(),
                                        pg.getBounds().getHeight()));
        }
        else
        {
            glyphs.addGlyph (pg);
        }
    }
    glyphs.draw (g);
    // The padlocks are filled in the current colour after the text has been drawn.
    g.fillPath (locks);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification)
{
    // Skips layout entirely when nothing would be visible.
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // Laid out at the origin and cut to the area's width, then moved into the area by
    // justifyGlyphs.
    auto line = arrangeLine (g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth());
    line.glyphs.justifyGlyphs (0, line.glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                               area.getHeight(), justification);
    drawLine (g, line);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    const auto box = area.toFloat();
    // Arranged without a width limit, so the whole trimmed line can be measured before it is
    // fitted.
    auto line = arrangeLine (font, text.trim(), box.getX(), box.getY());
    auto& glyphs = line.glyphs;
    auto n = glyphs.getNumGlyphs();
    if (n == 0)
        return;

    const auto left = glyphs.begin()[0].getLeft();
    const auto lineWidth = glyphs.begin()[n - 1].getRight() - left;
    if (lineWidth <= 0.0f)
        return;

    // JUCE squeezes a line down to 0.7 of its width before it gives up and cuts it.
    const auto minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    if (lineWidth > box.getWidth())
        glyphs.stretchRangeOfGlyphs (0, n, juce::jmax (minimumScale, box.getWidth() / lineWidth));

    if (glyphs.begin()[n - 1].getRight() - left - 0.5f > box.getWidth())
    {
        juce::Array<int> dotGlyphs;
        juce::Array<float> dotOffsets;
        font.getGlyphPositions ("..", dotGlyphs, dotOffsets);
        // dotOffsets[1] is the advance of one dot.
        const auto dot = dotOffsets[1];
        // As JUCE does: drop glyphs from the end until three dots fit where the last one was.
        auto x = left;
        while (n > 0)
        {
            x = glyphs.begin()[n - 1].getLeft();
            glyphs.removeRangeOfGlyphs (--n, 1);
            // Stops once three dots, starting at the removed glyph's left edge, fit inside the
            // box.
            if (x + dot * 3.0f <= left + box.getWidth())
                break;
        }
        // Padlock indices of removed glyphs are dropped so drawLine no longer looks for them.
        while (! line.padlocks.empty() && line.padlocks.back() >= n)
            line.padlocks.pop_back();

        for (int i = 0; i < 3; ++i, x += dot)
            glyphs.addGlyph ({ font, '.', dotGlyphs[0], x, box.getY(), dot, false });
        n = glyphs.getNumGlyphs();
    }

    glyphs.justifyGlyphs (0, n, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);
    drawLine (g, line);
}
} // namespace kelv
