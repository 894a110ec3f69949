#pragma once

// What the ring view draws on the panel, read back from a recording, for the ring view tests.
#include "Paint.h"
#include "PanelRig.h"
#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace editor_testing::ring_view
{
using Rect = juce::Rectangle<float>;

using editor_testing::utf8;

inline Rect boxAround (juce::Point<float> c, float w, float h)
{
    return { c.x - w / 2.0f, c.y - h / 2.0f, w, h };
}
using editor_testing::setModel;

// How far a bar reaches along its radius: the corners of a line segment's path.
inline float radialExtent (const juce::Path& path)
{
    float lo = 1.0e9f, hi = 0.0f;
    for (juce::Path::Iterator it (path); it.next();)
    {
        const auto d = juce::Point<float> (it.x1, it.y1).getDistanceFrom ({ 720.0f, 396.0f });
        lo = std::min (lo, d), hi = std::max (hi, d);
    }
    return hi - lo;
}

inline std::vector<const editor_testing::FillRecord*> pathFillsIn (const Recording& r, juce::Colour colour, Rect within)
{
    std::vector<const editor_testing::FillRecord*> found;
    for (const auto& f : r.fills())
        if (f.kind == editor_testing::FillRecord::Kind::path && ! f.isGradient() && f.colour() == colour
            && within.contains (f.bounds))
            found.push_back (&f);
    return found;
}

// The tag as drawn: each padlock (a path in the tag colour, left of the glyphs) as "🔒".
inline juce::String tagAt (const Recording& r, int step, int n)
{
    const auto box = boxAround (onRing (166.0f, middleOf (step, n)), 44.0f, 14.0f);
    juce::String locks;
    const auto glyphs = r.renderer->glyphsIn (box);
    for (auto* f : pathFillsIn (r, plui::accentOrange, box.expanded (1.0f)))
    {
        EXPECT_TRUE (glyphs.empty() || f->bounds.getRight() <= glyphs.front().box.getX() + 0.5f);
        locks += utf8 ("🔒");
    }
    for (const auto& g : glyphs)
        EXPECT_TRUE (g.colour() == plui::accentOrange && g.height == 9.0f);
    return locks + r.renderer->textIn (box);
}
} // namespace editor_testing::ring_view
