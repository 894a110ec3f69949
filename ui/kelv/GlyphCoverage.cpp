/*
 * Builds a sorted list of code-point ranges that a TrueType font maps to a real glyph, by parsing
 * the font's table directory and character map with a bounds-checked big-endian reader. The
 * constructor finds the 'cmap' table, picks the best-ranked Unicode subtable, reads it as format
 * 12 or format 4, and normalises the result. contains then binary-searches those ranges. Any read
 * outside the buffer yields 0, so a damaged file ends with fewer or no ranges rather than reading
 * past its end.
 */
#include "GlyphCoverage.h"

#include <algorithm>

namespace kelv
{
namespace
{
// Bounds-checked big-endian reads: a damaged file must not read past its end.
struct Reader
{
    const juce::uint8* data;
    size_t size;

    // Written as a subtraction so that offset + bytes cannot wrap around; has(size, 0) is true and
    // has(size, 1) is false.
    bool has (size_t offset, size_t bytes) const noexcept { return offset <= size && bytes <= size - offset; }
    juce::uint32 u16 (size_t at) const noexcept
    {
        return has (at, 2) ? (juce::uint32) ((data[at] << 8) | data[at + 1]) : 0u;
    }
    juce::uint32 u32 (size_t at) const noexcept { return has (at, 4) ? (u16 (at) << 16) | u16 (at + 2) : 0u; }
};

using Ranges = std::vector<std::pair<juce::uint32, juce::uint32>>;

// Extends the last range when c directly follows it, so format 4's walk over single code points
// still builds ranges: c = 65 after [60, 64] gives [60, 65].
void addCodePoint (Ranges& out, juce::uint32 c)
{
    if (! out.empty() && out.back().second + 1 == c)
        out.back().second = c;
    else
        out.emplace_back (c, c);
}

// Format 4 (the Basic Multilingual Plane): segments of code points, each either offset by a
// delta or looked up in a glyph array; glyph 0 means "not in the font".
Ranges readFormat4 (const Reader& r, size_t table)
{
    Ranges out;
    const auto segCountX2 = r.u16 (table + 6);
    const auto endCodes = table + 14;
    // The +2 skips the reserved pad word that format 4 places after the end codes.
    const auto startCodes = endCodes + segCountX2 + 2;
    const auto deltas = startCodes + segCountX2;
    const auto rangeOffsets = deltas + segCountX2;
    // Checks the 16-byte header plus four arrays of segCountX2 bytes each, before any segment is
    // read.
    if (! r.has (table, 16 + 4 * (size_t) segCountX2))
        return out;

    for (juce::uint32 seg = 0; seg < segCountX2 / 2; ++seg)
    {
        const auto end = r.u16 (endCodes + 2 * seg);
        const auto start = r.u16 (startCodes + 2 * seg);
        const auto delta = r.u16 (deltas + 2 * seg);
        const auto rangeOffsetAt = rangeOffsets + 2 * seg;
        const auto rangeOffset = r.u16 (rangeOffsetAt);

        // Code point 0xffff itself is never recorded.
        for (juce::uint32 c = start; c <= end && c != 0xffff; ++c)
        {
            juce::uint32 glyph = 0;
            if (rangeOffset == 0)
                glyph = (c + delta) & 0xffff;
            else if (auto g = r.u16 (rangeOffsetAt + rangeOffset + 2 * (c - start)); g != 0)
                glyph = (g + delta) & 0xffff;

            if (glyph != 0)
                addCodePoint (out, c);
        }
    }
    return out;
}

// Format 12 (all planes): groups of consecutive code points mapped to consecutive glyphs.
Ranges readFormat12 (const Reader& r, size_t table)
{
    Ranges out;
    const auto numGroups = r.u32 (table + 12);
    for (juce::uint32 i = 0; i < numGroups && r.has (table + 16 + 12 * (size_t) i, 12); ++i)
    {
        const auto at = table + 16 + 12 * (size_t) i;
        auto first = r.u32 (at);
        // Ends past 0x10ffff are clamped, so no range reaches beyond Unicode.
        const auto last = std::min (r.u32 (at + 4), (juce::uint32) 0x10ffff);
        if (r.u32 (at + 8) == 0) // the group starts at .notdef: its first code point is missing
            ++first;
        if (first <= last)
            out.emplace_back (first, last);
    }
    return out;
}

void normalise (Ranges& ranges)
{
    std::sort (ranges.begin(), ranges.end());
    Ranges merged;
    for (auto& r : ranges)
    {
        // Ranges that merely touch are joined as well: [1, 5] and [6, 9] become [1, 9].
        if (! merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max (merged.back().second, r.second);
        else
            merged.push_back (r);
    }
    ranges.swap (merged);
}
} // namespace

GlyphCoverage::GlyphCoverage (const void* fontData, size_t numBytes)
{
    const Reader r { static_cast<const juce::uint8*> (fontData), fontData != nullptr ? numBytes : 0 };

    // An offset of 0 doubles as "not found"; when several directory records are tagged 'cmap', the
    // last one wins.
    size_t cmap = 0;
    const auto numTables = r.u16 (4);
    for (juce::uint32 i = 0; i < numTables; ++i)
        if (r.u32 (12 + 16 * i) == 0x636d6170) // 'cmap'
            cmap = r.u32 (12 + 16 * i + 8);
    if (cmap == 0)
        return;

    // Prefer a full-repertoire Unicode map (format 12) over a BMP-only one (format 4).
    size_t best = 0;
    int bestRank = 0;
    const auto numSubtables = r.u16 (cmap + 2);
    for (juce::uint32 i = 0; i < numSubtables; ++i)
    {
        const auto record = cmap + 4 + 8 * i;
        const auto platform = r.u16 (record);
        const auto encoding = r.u16 (record + 2);
        const auto table = cmap + r.u32 (record + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (! unicode)
            continue;

        const auto format = r.u16 (table);
        // Any other format ranks 0 and is never chosen; because the comparison is strict, the
        // first subtable of the top rank is kept.
        const int rank = format == 12 ? 2 : (format == 4 ? 1 : 0);
        if (rank > bestRank)
        {
            best = table;
            bestRank = rank;
        }
    }

    if (bestRank == 2)
        ranges = readFormat12 (r, best);
    else if (bestRank == 1)
        ranges = readFormat4 (r, best);
    // Format 12 groups may arrive unsorted or overlapping; merging them restores the sorted,
    // disjoint order that contains relies on.
    normalise (ranges);
}

bool GlyphCoverage::contains (juce::juce_wchar codePoint) const noexcept
{
    const auto c = (juce::uint32) codePoint;
    // Finds the first range that starts after c; only the range just before it can contain c.
    auto it = std::upper_bound (ranges.begin(), ranges.end(), c,
                                [] (juce::uint32 value, const auto& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev (it)->second;
}
} // namespace kelv
