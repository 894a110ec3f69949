#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace kelv
{
// The set of code points a TrueType font maps to a real glyph, read from the font's own
// character map ('cmap', formats 4 and 12). JUCE 7 cannot tell us this: a typeface made
// from memory answers every code point, with the .notdef box for the ones it lacks.
class GlyphCoverage
{
public:
    GlyphCoverage() = default;

    // Reads the character map of the font file in memory; an unreadable file covers nothing.
    GlyphCoverage (const void* fontData, size_t numBytes); // [message]

    bool contains (juce::juce_wchar codePoint) const noexcept; // [message]
    bool isEmpty() const noexcept { return ranges.empty(); }   // [message]

private:
    // Sorted, non-overlapping inclusive ranges [first, last].
    std::vector<std::pair<juce::uint32, juce::uint32>> ranges;
};
} // namespace kelv
