#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <vector>

namespace kelv
{
// One-line text with symbol fallback. JUCE 7 draws a code point that a typeface made from
// memory lacks as the .notdef box, so a line is split into runs: what the font really has
// is drawn in that font, the rest in DejaVu Sans at the same height and spacing, and the
// padlock (in no font we ship) as a small vector shape. The runs are laid out left to right
// as one line and placed exactly as juce::Graphics::drawText places a line.

constexpr juce::juce_wchar padlockCodePoint = 0x1F512;

enum class GlyphSource
{
    font,    // the font's own typeface
    symbols, // DejaVu Sans
    padlock  // drawn as a path
};

// Where the code point's glyph comes from when drawn in the font. Whitespace and code points
// that no typeface has stay with the font; so does everything when the font is none of ours.
GlyphSource glyphSourceFor (const juce::Font& font, juce::juce_wchar codePoint); // [message]

// The symbol font matching the font: same height, horizontal scale and extra kerning.
juce::Font symbolFontFor (const juce::Font& font); // [message]

// A laid-out line: every glyph, whitespace included, with each padlock as a placeholder glyph
// (the padlock code point in the line's font) so that measuring and justifying treat it as
// a character of its own.
struct TextLine
{
    juce::GlyphArrangement glyphs;
    std::vector<int> padlocks; // indexes into glyphs, ascending
};

// The line laid out from x on the baseline; glyphs whose right edge passes x + maxWidth + 1
// are left out together with the rest of the line, as JUCE curtails a line.
TextLine arrangeLine (const juce::Font& font, const juce::String& text, float x, float baselineY,
                      float maxWidth = std::numeric_limits<float>::max()); // [message]

// The advance width of the whole line (tracking included), like juce::Font::getStringWidthFloat.
float stringWidth (const juce::Font& font, const juce::String& text); // [message]

// Draws the line in the context's current fill: glyphs as glyphs, padlocks as paths.
void drawLine (juce::Graphics& g, const TextLine& line); // [message]

// juce::Graphics::drawText with fallback: the context's font and fill, one line, no ellipsis.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification); // [message]

// juce::Graphics::drawFittedText for one line with fallback: trimmed, squeezed to no less
// than 0.7 of its width, and cut with an ellipsis when it still does not fit.
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification); // [message]

// The padlock: a rounded body on the baseline under a shackle arc, for a glyph box whose
// left edge is x, baseline baselineY and advance width, at the font height.
juce::Path padlockPath (float x, float baselineY, float advance, float fontHeight); // [message]
} // namespace kelv
