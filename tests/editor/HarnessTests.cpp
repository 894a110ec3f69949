// The harness itself: design coordinates under a scale, texts by area, pixel helpers.
#include "Pixels.h"
#include "RecordingRenderer.h"
#include "kelv/SharedGfx.h"

#include <gtest/gtest.h>

using editor_testing::record;

namespace
{
// Draws a red rectangle, an ellipse with a vertical white-to-blue gradient, and the texts AB and
// CD in two stacked 40-tall boxes, so the tests below have fills and glyphs at known design
// positions.
void paintSample (juce::Graphics& g)
{
    g.setColour (juce::Colours::red);
    g.fillRect (juce::Rectangle<float> (10, 20, 30, 40));
    // The gradient runs from y 10 to y 50, the ellipse's own top and bottom, so its end points can
    // be compared to design coordinates after scaling.
    g.setGradientFill ({ juce::Colours::white, 100, 10, juce::Colours::blue, 100, 50, false });
    g.fillEllipse (90, 10, 20, 40);
    g.setFont (kelv::SharedGfx::font (20.0f, 0));
    g.setColour (juce::Colours::white);
    g.drawText ("AB", juce::Rectangle<float> (150, 0, 60, 40), juce::Justification::centredLeft);
    g.drawText ("CD", juce::Rectangle<float> (150, 40, 60, 40), juce::Justification::centredLeft);
}
} // namespace

TEST (Harness, RecordsInDesignCoordinatesAtAnyScale)
{
    // The recording at scale 1 is the reference that every scaled recording must match in design
    // units.
    const auto full = record (240, 80, paintSample, 1.0f);
    for (float scale : { 0.5f, 0.85f, 1.3f })
    {
        SCOPED_TRACE (scale);
        const auto scaled = record (240, 80, paintSample, scale);
        // Only the image is in device pixels: at 0.85 it is roundToInt (204.0) = 204 wide.
        EXPECT_EQ (scaled.image.getWidth(), juce::roundToInt (240 * scale));
        ASSERT_EQ (scaled.fills().size(), full.fills().size());
        for (size_t i = 0; i < full.fills().size(); ++i)
        {
            EXPECT_NEAR (scaled.fills()[i].bounds.getX(), full.fills()[i].bounds.getX(), 1.0e-3f);
            EXPECT_NEAR (scaled.fills()[i].bounds.getBottom(), full.fills()[i].bounds.getBottom(), 1.0e-3f);
        }
        // The ellipse is the second fill, after the rectangle; its gradient end keeps the design y
        // of 50 at every scale.
        const auto& gradient = *scaled.fills()[1].fill.gradient;
        EXPECT_NEAR (gradient.point2.y, 50.0f, 1.0e-3f);

        ASSERT_EQ (scaled.glyphs().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (scaled.glyphs()[i].baseline.x, full.glyphs()[i].baseline.x, 1.0e-3f);
            EXPECT_NEAR (scaled.glyphs()[i].baseline.y, full.glyphs()[i].baseline.y, 1.0e-3f);
            // The font was set at 20, and the recorded height stays 20 whatever the scale.
            EXPECT_NEAR (scaled.glyphs()[i].height, 20.0f, 1.0e-3f);
        }
    }
}

TEST (Harness, TextInAnArea)
{
    const auto r = record (240, 80, paintSample);
    // The glyphs carry no spaces, and AB comes before CD because it is drawn first.
    EXPECT_EQ (r.renderer->text(), "ABCD");
    EXPECT_EQ (r.renderer->textIn ({ 150, 0, 60, 40 }), "AB");
    EXPECT_EQ (r.renderer->textIn ({ 150, 40, 60, 40 }), "CD");
    // Both text boxes start at x 150, so an area ending at x 100 holds no glyph and gives the
    // empty string.
    EXPECT_EQ (r.renderer->textIn ({ 0, 0, 100, 80 }), "");
    EXPECT_EQ (r.glyphs()[0].typefaceName, "Poppins");
    EXPECT_EQ (r.glyphs()[0].colour(), juce::Colours::white);
}

TEST (Harness, PixelHelpers)
{
    const auto r = record (240, 80, paintSample);
    const juce::Colour red (juce::Colours::red);
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 10, 20, 30, 40 }, red));
    // Starting one column to the left takes in column 9, which the rectangle does not cover.
    EXPECT_FALSE (editor_testing::allPixelsNear (r.image, { 9, 20, 30, 40 }, red));
    // The 80 by 80 area holds the whole 30 by 40 rectangle, 1200 pixels, and none of the ellipse,
    // which starts at x 90.
    EXPECT_EQ (editor_testing::countPixelsNear (r.image, { 0, 0, 80, 80 }, red), 30 * 40);
    EXPECT_EQ (editor_testing::pixelAt (r.image, 5, 5), juce::Colours::black);
    EXPECT_TRUE (editor_testing::isNear (juce::Colour (0xff101010), juce::Colour (0xff121010), 2));
    // The alpha bytes differ by one and the tolerance is zero, so alpha counts toward nearness as
    // well.
    EXPECT_FALSE (editor_testing::isNear (juce::Colour (0xff101010), juce::Colour (0xfe101010), 0));

    const auto ink = editor_testing::boundsOfPixelsNotNear (r.image, juce::Colours::black);
    EXPECT_EQ (ink.getX(), 10);
    // The ink starts at x 10 with the rectangle and at y 10 with the ellipse's top, above the
    // rectangle's top at 20.
    EXPECT_EQ (ink.getY(), 10);
}
