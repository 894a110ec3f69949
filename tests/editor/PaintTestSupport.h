/*
 * Checks fills captured by the recording renderer against expected rectangles, solid colours and
 * two-stop gradients, and wraps the recorder in a small default canvas for the paint tests. Line
 * and circle checks are built from the rectangle and colour checks, and a vertical gradient is a
 * linear gradient checked from top-left to bottom-left. The paint wrapper records onto a 600 by
 * 400 image at scale 1, black unless another background is given.
 */
#pragma once

// Checks of recorded fills and a small recording canvas, for the paint routine tests.
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor_testing::painting
{
using Rect = juce::Rectangle<float>;

// Each side is compared on its own within the tolerance, default 0.001, and both rectangles are
// printed on failure.
inline void expectRect (Rect actual, Rect expected, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance)
        << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance)
        << actual.toString() << " vs " << expected.toString();
}

inline void expectColour (const FillRecord& f, juce::uint32 argb)
{
    // An ASSERT here returns only from this helper, so the calling test goes on with its other
    // checks.
    ASSERT_FALSE (f.isGradient());
    EXPECT_EQ (f.colour().getARGB(), argb);
}

inline void expectGradient (const FillRecord& f, juce::uint32 from, juce::Point<float> p1, juce::uint32 to,
                            juce::Point<float> p2, bool radial)
{
    ASSERT_TRUE (f.isGradient());
    const auto& g = *f.fill.gradient;
    EXPECT_EQ (g.isRadial, radial);
    // Exactly two colour stops are expected; the stop checks below rely on that.
    ASSERT_EQ (g.getNumColours(), 2);
    EXPECT_EQ (g.getColour (0).getARGB(), from);
    EXPECT_EQ (g.getColour (1).getARGB(), to);
    EXPECT_NEAR (g.point1.x, p1.x, 1.0e-3f);
    EXPECT_NEAR (g.point1.y, p1.y, 1.0e-3f);
    EXPECT_NEAR (g.point2.x, p2.x, 1.0e-3f);
    EXPECT_NEAR (g.point2.y, p2.y, 1.0e-3f);
}

inline void expectVertical (const FillRecord& f, juce::uint32 top, juce::uint32 bottom, Rect area)
{
    // A vertical gradient is linear, running from the area's top-left to its bottom-left.
    expectGradient (f, top, area.getTopLeft(), bottom, area.getBottomLeft(), false);
}

// The fill of a one-pixel line drawn from (x1, y) to (x2, y).
inline void expectHorizontalLine (const FillRecord& f, float x1, float x2, float y, juce::uint32 argb)
{
    // A one-pixel line fills a rectangle one pixel tall centred on y: for y 41.5 it spans 41 to
    // 42.
    expectRect (f.bounds, { x1, y - 0.5f, x2 - x1, 1.0f });
    expectColour (f, argb);
}

inline void expectCircle (const FillRecord& f, float cx, float cy, float radius, juce::uint32 argb)
{
    expectRect (f.bounds, { cx - radius, cy - radius, 2 * radius, 2 * radius });
    expectColour (f, argb);
}

inline Recording paint (const std::function<void (juce::Graphics&)>& fn, juce::Colour background = juce::Colours::black)
{
    // Tests that need coordinates beyond 600 by 400, such as Chip and Plate, call record directly
    // with a larger canvas.
    return record (600, 400, fn, 1.0f, background);
}
} // namespace editor_testing::painting
