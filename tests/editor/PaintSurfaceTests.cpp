// The panel's surface paint routines (screws, panels and their shadow, displays, plates):
// geometry and colours through the recording renderer, ink through the pixels of images
// painted at scale 1.
#include "Paint.h"
#include "PaintTestSupport.h"
#include "Pixels.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

using editor_testing::FillRecord;
using editor_testing::record;
using editor_testing::Recording;
using namespace editor_testing::painting;

// A screw is a 9-pixel radial-gradient disc, lit from 2 pixels up and left of centre, then a
// 6-pixel dark slot line through the centre.
TEST (Paint, Screw)
{
    for (auto [cx, cy] : { std::pair { 12.0f, 12.0f }, std::pair { 30.5f, 20.25f } })
    {
        SCOPED_TRACE (juce::String (cx) + ", " + juce::String (cy));
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawScrew (g, cx, cy); });
        ASSERT_EQ (r.fills().size(), 2u);
        expectRect (r.fills()[0].bounds, { cx - 4.5f, cy - 4.5f, 9, 9 });
        expectGradient (r.fills()[0], 0xff8a8f98, { cx - 2, cy - 2 }, plui::pillTop.getARGB(), { cx + 4, cy + 4 },
                        true);
        expectHorizontalLine (r.fills()[1], cx - 3, cx + 3, cy, 0x99000000);
    }
}

// A panel's last 11 fills are the body, its outline, a highlight line and four screws of two fills
// each; every earlier fill belongs to the shadow.
TEST (Paint, PanelShapes)
{
    struct Case
    {
        Rect area;
        juce::Rectangle<int> rounded;
    };
    // The shadow follows the area rounded to whole pixels: 60.4, 50.6, 200.3, 120.7 rounds to 60,
    // 51, 200, 121. It then spreads 34 on each side and drops 16, so the first case's shadow spans
    // x 6 to 374 and y 22 to 290.
    const Case cases[] {
        { { 40, 40, 300, 200 }, { 40, 40, 300, 200 } },
        { { 60.4f, 50.6f, 200.3f, 120.7f }, { 60, 51, 200, 121 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawPanel (g, c.area); });
        const auto& f = r.fills();
        ASSERT_GT (f.size(), 11u);
        const auto x = c.area.getX(), y = c.area.getY(), w = c.area.getWidth(), h = c.area.getHeight();

        // Shadow: everything before the body, 34 around the rounded area, 16 down.
        const size_t body = f.size() - 11;
        // The shadow is drawn as several fills, so its extent is the union of their bounds.
        Rect shadow = f[0].bounds;
        for (size_t i = 1; i < body; ++i)
            shadow = shadow.getUnion (f[i].bounds);
        expectRect (shadow, c.rounded.toFloat().expanded (34).translated (0, 16));
        // The last shadow fill, just before the body, is the solid core.
        expectColour (f[body - 1], 0x8c000000); // the solid core

        expectRect (f[body].bounds, c.area);
        expectVertical (f[body], 0xff202328, 0xff15171b, c.area);
        expectRect (f[body + 1].bounds, c.area, 0.01f); // 1-pixel stroke on the half-pixel inset
        expectColour (f[body + 1], plui::panelOutline.getARGB());
        // A faint highlight runs 18 pixels in from each side and 1.5 below the top edge.
        expectHorizontalLine (f[body + 2], x + 18, x + w - 18, y + 1.5f, 0x12ffffff);

        const juce::Point<float> screws[] { { x + 12, y + 12 },
                                            { x + w - 12, y + 12 },
                                            { x + 12, y + h - 12 },
                                            { x + w - 12, y + h - 12 } };
        // Each screw takes two fills, disc then slot, so screw i's disc is fill body + 3 + 2i; the
        // screws sit 12 pixels in from each corner.
        for (size_t i = 0; i < 4; ++i)
            expectRect (f[body + 3 + 2 * i].bounds, { screws[i].x - 4.5f, screws[i].y - 4.5f, 9, 9 });
    }
}

TEST (Paint, PanelShadowSpreadAndOverlap)
{
    const juce::Colour grey (0xff808080);
    // A mid-grey background makes the darkening by the shadow measurable.
    const auto alone = paint ([] (juce::Graphics& g) { plui::drawPanel (g, { 100, 150, 200, 100 }); }, grey);
    const auto both = paint (
        [] (juce::Graphics& g)
        {
            plui::drawPanel (g, { 100, 40, 200, 100 });
            plui::drawPanel (g, { 100, 150, 200, 100 });
        },
        grey);

    struct Probe
    {
        int x, y;
        bool shaded;
    };
    // The panel ends at y 250. The probes show the shadow reaching 36 below (286 shaded, 310 not),
    // 20 to the left (80 shaded, 60 not) and 3 above the top (147 shaded, 125 not).
    const Probe probes[] {
        { 200, 250 + 16 + 20, true }, { 200, 250 + 60, false }, { 80, 200, true },
        { 60, 200, false },           { 200, 150 - 3, true },   { 200, 150 - 25, false },
    };
    for (auto& p : probes)
    {
        const auto c = editor_testing::pixelAt (alone.image, p.x, p.y);
        // A probe counts as shaded when it is more than 0.01 darker than the grey.
        EXPECT_EQ (c.getBrightness() < grey.getBrightness() - 0.01f, p.shaded) << p.x << ", " << p.y;
    }

    // The later panel's face covers the earlier panel's shadow completely.
    EXPECT_TRUE (editor_testing::allPixelsNear (both.image, { 120, 165, 160, 70 },
                                                editor_testing::pixelAt (alone.image, 200, 200), 12));
    // The lower panel's face reads the same whether or not the upper panel's shadow was painted
    // first.
    for (int y : { 160, 200, 240 })
        EXPECT_EQ (editor_testing::pixelAt (both.image, 200, y), editor_testing::pixelAt (alone.image, 200, y)) << y;
    // Near its top and bottom edges the face is within 3 of the gradient's two end colours.
    EXPECT_TRUE (
        editor_testing::isNear (editor_testing::pixelAt (alone.image, 200, 153), juce::Colour (0xff202328), 3));
    EXPECT_TRUE (
        editor_testing::isNear (editor_testing::pixelAt (alone.image, 200, 247), juce::Colour (0xff15171b), 3));
}

// A display is a dark face, a black outline on the area grown by half a pixel, and a faint line
// half a pixel below the bottom, inset by the corner radius.
TEST (Paint, Display)
{
    for (auto [area, corner] :
         { std::pair { Rect (20, 20, 140, 40), 10.0f }, std::pair { Rect (10.5f, 30, 60, 20), 4.0f } })
    {
        SCOPED_TRACE (area.toString());
        const auto r = paint ([&, a = area, c = corner] (juce::Graphics& g) { plui::drawDisplay (g, a, c); });
        ASSERT_EQ (r.fills().size(), 3u);
        expectRect (r.fills()[0].bounds, area);
        expectColour (r.fills()[0], 0xff0a0c0b);
        expectRect (r.fills()[1].bounds, area.expanded (0.5f), 0.01f);
        expectColour (r.fills()[1], 0xff000000);
        expectHorizontalLine (r.fills()[2], area.getX() + corner, area.getRight() - corner, area.getBottom() + 0.5f,
                              0x10ffffff);
    }
    const auto r = paint ([] (juce::Graphics& g) { plui::drawDisplay (g, { 20, 20, 140, 40 }, 10); });
    // Away from the corners, the whole face is the flat face colour.
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 30, 25, 120, 30 }, juce::Colour (0xff0a0c0b)));
}

// A hot plate is a red glow grown 4 pixels, a red gradient face and an edge outline. A cold plate
// is a grey gradient face, an outline and a highlight 8 pixels in and 1.5 down.
TEST (Paint, Plate)
{
    for (bool hot : { true, false })
        for (auto area : { Rect (790, 25, 128, 40), Rect (642.5f, 25, 140, 40) })
        {
            SCOPED_TRACE (juce::String ((int) hot) + " " + area.toString());
            const auto r = record (1000, 100, [&] (juce::Graphics& g) { plui::drawPlate (g, area, hot); });
            const auto& f = r.fills();
            ASSERT_EQ (f.size(), 3u);
            if (hot)
            {
                expectRect (f[0].bounds, area.expanded (4));
                expectColour (f[0], plui::accentRed.withAlpha ((juce::uint8) 0x40).getARGB());
                expectRect (f[1].bounds, area);
                expectVertical (f[1], plui::hotRed.getARGB(), 0xffc10d1b, area);
                expectRect (f[2].bounds, area, 0.01f);
                expectColour (f[2], plui::hotRedEdge.getARGB());
            }
            else
            {
                expectRect (f[0].bounds, area);
                expectVertical (f[0], 0xff2c3037, 0xff1b1d22, area);
                expectRect (f[1].bounds, area, 0.01f);
                expectColour (f[1], plui::plateOutline.getARGB());
                expectHorizontalLine (f[2], area.getX() + 8, area.getRight() - 8, area.getY() + 1.5f, 0x14ffffff);
            }
        }

    // The hot glow reaches 4 pixels outside the plate, no further.
    for (bool hot : { true, false })
    {
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawPlate (g, { 100, 50, 128, 40 }, hot); });
        // For a plate at (100, 50), x 97 and y 47 are 3 pixels outside it, so they are lit only by
        // the hot glow.
        EXPECT_EQ (editor_testing::pixelAt (r.image, 97, 70) != juce::Colours::black, hot);
        EXPECT_EQ (editor_testing::pixelAt (r.image, 164, 47) != juce::Colours::black, hot);
        // The strip from x 90 to 94 lies 6 to 10 pixels left of the plate and must stay black
        // either way.
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 90, 40, 5, 60 }, juce::Colours::black));
    }
}
