// The panel's paint routines: geometry and colours through the recording renderer, ink
// through the pixels of images painted at scale 1.
#include "Paint.h"
#include "Pixels.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

using editor_testing::FillRecord;
using editor_testing::record;
using editor_testing::Recording;

namespace
{
using Rect = juce::Rectangle<float>;

// Checks x, y, width and height one by one within the tolerance, so a failure names the component
// that is off, and each message prints both rectangles. The default of 1e-3 suits geometry
// computed in floats; the strokes below pass 0.01.
void expectRect (Rect actual, Rect expected, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance)
        << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance)
        << actual.toString() << " vs " << expected.toString();
}

// The fatal assertion returns only from this helper, so a gradient where a solid colour was
// expected skips the colour check but lets the calling test go on.
void expectColour (const FillRecord& f, juce::uint32 argb)
{
    ASSERT_FALSE (f.isGradient());
    EXPECT_EQ (f.colour().getARGB(), argb);
}

// Requires a gradient with exactly two colour stops and checks the radial flag, both stop colours
// and both control points within 1e-3.
void expectGradient (const FillRecord& f, juce::uint32 from, juce::Point<float> p1, juce::uint32 to,
                     juce::Point<float> p2, bool radial)
{
    ASSERT_TRUE (f.isGradient());
    const auto& g = *f.fill.gradient;
    EXPECT_EQ (g.isRadial, radial);
    ASSERT_EQ (g.getNumColours(), 2);
    EXPECT_EQ (g.getColour (0).getARGB(), from);
    EXPECT_EQ (g.getColour (1).getARGB(), to);
    EXPECT_NEAR (g.point1.x, p1.x, 1.0e-3f);
    EXPECT_NEAR (g.point1.y, p1.y, 1.0e-3f);
    EXPECT_NEAR (g.point2.x, p2.x, 1.0e-3f);
    EXPECT_NEAR (g.point2.y, p2.y, 1.0e-3f);
}

// A vertical gradient is a linear one from the area's top-left corner to its bottom-left corner,
// so the top colour sits on the top edge and the bottom colour on the bottom edge.
void expectVertical (const FillRecord& f, juce::uint32 top, juce::uint32 bottom, Rect area)
{
    expectGradient (f, top, area.getTopLeft(), bottom, area.getBottomLeft(), false);
}

// The fill of a one-pixel line drawn from (x1, y) to (x2, y).
void expectHorizontalLine (const FillRecord& f, float x1, float x2, float y, juce::uint32 argb)
{
    // A line one pixel thick fills a band centred on y: a line from (10, 12) to (16, 12) gives the
    // rectangle {10, 11.5, 6, 1}.
    expectRect (f.bounds, { x1, y - 0.5f, x2 - x1, 1.0f });
    expectColour (f, argb);
}

void expectCircle (const FillRecord& f, float cx, float cy, float radius, juce::uint32 argb)
{
    // Only the bounding square is checked: a circle at (50, 40) with radius 3 gives {47, 37, 6,
    // 6}.
    expectRect (f.bounds, { cx - radius, cy - radius, 2 * radius, 2 * radius });
    expectColour (f, argb);
}

// A 600 by 400 canvas at scale 1, so one design unit is one pixel; each test reads the calls
// (fills, glyphs, text) and the image's pixels from the same recording.
Recording paint (const std::function<void (juce::Graphics&)>& fn, juce::Colour background = juce::Colours::black)
{
    return record (600, 400, fn, 1.0f, background);
}
} // namespace

// The same four letters are painted with no tracking and with tracking 1.8, at height 9, and
// compared glyph by glyph.
TEST (Paint, DrawTextFontColourAndTracking)
{
    const Rect area (20, 10, 200, 30);
    const auto line = [&] (float tracking)
    {
        return paint (
            [&] (juce::Graphics& g)
            { plui::drawText (g, "ABCD", area, 9.0f, 1, plui::textGrey, juce::Justification::centredLeft, tracking); });
    };
    const auto plain = line (0.0f), tracked = line (1.8f);
    ASSERT_EQ (plain.renderer->text(), "ABCD");
    ASSERT_EQ (tracked.renderer->text(), "ABCD");
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (plain.glyphs()[i].font.getExtraKerningFactor(), 0.0f);
        // Tracking reaches the font as a kerning factor relative to its height: 1.8 / 9 = 0.2.
        EXPECT_NEAR (tracked.glyphs()[i].font.getExtraKerningFactor(), 0.2f, 1.0e-6f);
        EXPECT_EQ (tracked.glyphs()[i].typefaceStyle, "Medium");
        EXPECT_FLOAT_EQ (tracked.glyphs()[i].height, 9.0f);
        EXPECT_EQ (tracked.glyphs()[i].colour(), plui::textGrey);
        // Each character starts about 1.8 pixels further right per character before it.
        EXPECT_NEAR (tracked.glyphs()[i].baseline.x - plain.glyphs()[i].baseline.x, 1.8f * (float) i, 1.0e-3f);
    }
    // With centredLeft, the first untracked glyph starts exactly on the area's left edge, x = 20.
    EXPECT_NEAR (plain.glyphs()[0].baseline.x, area.getX(), 1.0e-3f);
    // textWidth adds the tracking once for each of the four characters, 4 × 1.8 = 7.2, matching
    // the spacing the glyphs show.
    EXPECT_NEAR (plui::textWidth ("ABCD", 9.0f, 1, 1.8f) - plui::textWidth ("ABCD", 9.0f, 1, 0.0f), 4 * 1.8f, 1.0e-3f);
}

// One centre on whole pixels and one on fractions, so any rounding of the centre would show up in
// the bounds.
TEST (Paint, Screw)
{
    for (auto [cx, cy] : { std::pair { 12.0f, 12.0f }, std::pair { 30.5f, 20.25f } })
    {
        SCOPED_TRACE (juce::String (cx) + ", " + juce::String (cy));
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawScrew (g, cx, cy); });
        ASSERT_EQ (r.fills().size(), 2u);
        expectRect (r.fills()[0].bounds, { cx - 4.5f, cy - 4.5f, 9, 9 });
        // The head is a radial gradient whose first point sits 2 up and left of the centre and
        // whose second sits 4 down and right; the second fill is the 6-pixel slot across the
        // centre.
        expectGradient (r.fills()[0], 0xff8a8f98, { cx - 2, cy - 2 }, plui::pillTop.getARGB(), { cx + 4, cy + 4 },
                        true);
        expectHorizontalLine (r.fills()[1], cx - 3, cx + 3, cy, 0x99000000);
    }
}

TEST (Paint, PanelShapes)
{
    struct Case
    {
        Rect area;
        juce::Rectangle<int> rounded;
    };
    // The second case shows that the shadow follows the area rounded component by component: 60.4
    // → 60, 50.6 → 51, 200.3 → 200, 120.7 → 121.
    const Case cases[] {
        { { 40, 40, 300, 200 }, { 40, 40, 300, 200 } },
        { { 60.4f, 50.6f, 200.3f, 120.7f }, { 60, 51, 200, 121 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawPanel (g, c.area); });
        const auto& f = r.fills();
        // The body is always the last 11 fills: face, outline, highlight line and four screws of
        // two fills each (3 + 8). Everything before them is shadow, whose number of fills the test
        // leaves open.
        ASSERT_GT (f.size(), 11u);
        const auto x = c.area.getX(), y = c.area.getY(), w = c.area.getWidth(), h = c.area.getHeight();

        // Shadow: everything before the body, 34 around the rounded area, 16 down.
        const size_t body = f.size() - 11;
        Rect shadow = f[0].bounds;
        for (size_t i = 1; i < body; ++i)
            shadow = shadow.getUnion (f[i].bounds);
        // For {40, 40, 300, 200} the union must be {6, 22, 368, 268}: 34 out on each side, then 16
        // down.
        expectRect (shadow, c.rounded.toFloat().expanded (34).translated (0, 16));
        // The last shadow fill before the body is a single solid colour, not a gradient.
        expectColour (f[body - 1], 0x8c000000); // the solid core

        expectRect (f[body].bounds, c.area);
        expectVertical (f[body], 0xff202328, 0xff15171b, c.area);
        expectRect (f[body + 1].bounds, c.area, 0.01f); // 1-pixel stroke on the half-pixel inset
        expectColour (f[body + 1], plui::panelOutline.getARGB());
        // The highlight runs 18 in from each side, 1.5 below the top edge.
        expectHorizontalLine (f[body + 2], x + 18, x + w - 18, y + 1.5f, 0x12ffffff);

        // Screws sit 12 in from each corner, in the order top-left, top-right, bottom-left,
        // bottom-right.
        const juce::Point<float> screws[] { { x + 12, y + 12 },
                                            { x + w - 12, y + 12 },
                                            { x + 12, y + h - 12 },
                                            { x + w - 12, y + h - 12 } };
        // Each screw takes two fills, head then slot, so the heads are at body + 3, + 5, + 7 and +
        // 9.
        for (size_t i = 0; i < 4; ++i)
            expectRect (f[body + 3 + 2 * i].bounds, { screws[i].x - 4.5f, screws[i].y - 4.5f, 9, 9 });
    }
}

TEST (Paint, PanelShadowSpreadAndOverlap)
{
    // A grey background, so the shadow shows as darkening that can be measured.
    const juce::Colour grey (0xff808080);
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
    // The probes bracket the shadow's reach around the panel {100, 150, 200, 100}. Below: 250 + 16
    // + 34 = 300, so y 286 is shaded and y 310 is not. Left: 100 − 34 = 66, so x 80 is shaded and
    // x 60 is not. Above: 150 − 34 + 16 = 132, so y 147 is shaded and y 125 is not.
    const Probe probes[] {
        { 200, 250 + 16 + 20, true }, { 200, 250 + 60, false }, { 80, 200, true },
        { 60, 200, false },           { 200, 150 - 3, true },   { 200, 150 - 25, false },
    };
    for (auto& p : probes)
    {
        const auto c = editor_testing::pixelAt (alone.image, p.x, p.y);
        // A pixel counts as shaded only when it is more than 0.01 darker than the grey.
        EXPECT_EQ (c.getBrightness() < grey.getBrightness() - 0.01f, p.shaded) << p.x << ", " << p.y;
    }

    // The later panel's face covers the earlier panel's shadow completely.
    EXPECT_TRUE (editor_testing::allPixelsNear (both.image, { 120, 165, 160, 70 },
                                                editor_testing::pixelAt (alone.image, 200, 200), 12));
    // The first panel's shadow reaches down to 140 + 16 + 34 = 190, into the second panel's face.
    // At these heights the two images must still match exactly.
    for (int y : { 160, 200, 240 })
        EXPECT_EQ (editor_testing::pixelAt (both.image, 200, y), editor_testing::pixelAt (alone.image, 200, y)) << y;
    // Near the face's top and bottom edges the pixels are within 3 of the face gradient's end
    // colours.
    EXPECT_TRUE (
        editor_testing::isNear (editor_testing::pixelAt (alone.image, 200, 153), juce::Colour (0xff202328), 3));
    EXPECT_TRUE (
        editor_testing::isNear (editor_testing::pixelAt (alone.image, 200, 247), juce::Colour (0xff15171b), 3));
}

TEST (Paint, Display)
{
    for (auto [area, corner] :
         { std::pair { Rect (20, 20, 140, 40), 10.0f }, std::pair { Rect (10.5f, 30, 60, 20), 4.0f } })
    {
        SCOPED_TRACE (area.toString());
        // The structured bindings are copied into init-captures because lambdas cannot capture
        // structured bindings before C++20.
        const auto r = paint ([&, a = area, c = corner] (juce::Graphics& g) { plui::drawDisplay (g, a, c); });
        ASSERT_EQ (r.fills().size(), 3u);
        expectRect (r.fills()[0].bounds, area);
        expectColour (r.fills()[0], 0xff0a0c0b);
        // The stroke's bounds are the area grown by half a pixel, so the outline lies just outside
        // the face.
        expectRect (r.fills()[1].bounds, area.expanded (0.5f), 0.01f);
        expectColour (r.fills()[1], 0xff000000);
        // The bottom line is inset by the corner radius at each end and sits half a pixel below
        // the area.
        expectHorizontalLine (r.fills()[2], area.getX() + corner, area.getRight() - corner, area.getBottom() + 0.5f,
                              0x10ffffff);
    }
    const auto r = paint ([] (juce::Graphics& g) { plui::drawDisplay (g, { 20, 20, 140, 40 }, 10); });
    // The inner region keeps 10 pixels from the sides and 5 from the top and bottom, clear of the
    // rounded corners, and must be the face colour throughout.
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 30, 25, 120, 30 }, juce::Colour (0xff0a0c0b)));
}

TEST (Paint, Led)
{
    struct Case
    {
        bool on;
        juce::Colour colour;
        float radius;
    };
    const Case cases[] { { true, plui::accentRed, 3 },
                         { false, plui::accentRed, 3 },
                         { true, plui::accentCyan, 5.5f } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.on) + " " + juce::String (c.radius));
        const float cx = 50, cy = 40;
        const auto r = paint ([&] (juce::Graphics& g) { plui::drawLed (g, cx, cy, c.on, c.colour, c.radius); });
        // A lit LED draws a halo and then the body; an unlit one draws only the body, in ledOff.
        ASSERT_EQ (r.fills().size(), c.on ? 2u : 1u);
        if (c.on)
            expectCircle (r.fills()[0], cx, cy, 2.2f * c.radius, c.colour.withAlpha ((juce::uint8) 0x59).getARGB());
        expectCircle (r.fills().back(), cx, cy, c.radius, (c.on ? c.colour : plui::ledOff).getARGB());

        EXPECT_EQ (editor_testing::pixelAt (r.image, (int) cx, (int) cy), c.on ? c.colour : plui::ledOff);
        // At 1.6 radii from the centre the probe lies outside the body but inside the 2.2-radius
        // halo: for radius 3 that is x = 54. The pixel stays pure black only when the LED is off.
        const auto halo = editor_testing::pixelAt (r.image, (int) (cx + 1.6f * c.radius), (int) cy);
        EXPECT_EQ (halo == juce::Colours::black, ! c.on);
    }
}

TEST (Paint, Pill)
{
    struct Case
    {
        Rect area;
        const char* text;
        bool selected, withLed;
        float textHeight;
    };
    const Case cases[] {
        { { 100, 20, 122, 34 }, "Choke (mono)", true, true, 11 },
        { { 100, 20, 80, 30 }, "Mix", false, false, 11 },
        { { 40.5f, 60, 90, 28 }, "Pad", true, false, 12 },
        { { 200, 100, 110, 34 }, "Loop", false, true, 10 },
    };
    const auto accent = plui::accentRed;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto r = paint ([&] (juce::Graphics& g)
                              { plui::drawPill (g, c.area, c.text, c.selected, accent, c.withLed, c.textHeight); });
        const auto& f = r.fills();
        // Face and outline come first, then drawLed's fills, one or two depending on whether it is
        // lit. For example, "Choke (mono)", selected with an LED, gives 2 + 2 = 4.
        ASSERT_EQ (f.size(), 2u + (c.withLed ? (c.selected ? 2u : 1u) : 0u));
        const auto x = c.area.getX(), y = c.area.getY(), w = c.area.getWidth(), h = c.area.getHeight();

        expectRect (f[0].bounds, c.area);
        expectVertical (f[0], plui::pillTop.getARGB(), plui::pillBottom.getARGB(), c.area);
        expectRect (f[1].bounds, c.area, 0.01f);
        expectColour (f[1], c.selected ? accent.withAlpha ((juce::uint8) 0x73).getARGB() : plui::pillOutline.getARGB());
        if (c.withLed)
            expectCircle (f.back(), x + 13, y + h / 2, 3, (c.selected ? accent : plui::ledOff).getARGB());

        // Spaces leave no glyphs, so "Choke (mono)" is recorded as "Choke(mono)".
        ASSERT_EQ (r.renderer->text(), juce::String (c.text).removeCharacters (" "));
        for (auto& g : r.glyphs())
        {
            EXPECT_EQ (g.colour(), c.selected ? plui::textWhite : plui::textDim);
            EXPECT_EQ (g.typefaceStyle, "Medium");
            EXPECT_FLOAT_EQ (g.height, c.textHeight);
        }
        // Without an LED the text's centre lies between x + 11 and x + w − 4. For "Mix" at x 100
        // with width 80 that is 143.5, while the pill's own centre is 140.
        const auto first = r.glyphs().front().baseline.x;
        if (c.withLed) // left-aligned at x + 23
            EXPECT_NEAR (first, x + 23, 1.0e-3f);
        else // centred between x + 11 and x + w - 4, a little right of the pill's centre
            EXPECT_NEAR (first + plui::textWidth (c.text, c.textHeight, 1, 0) / 2, (x + 11 + x + w - 4) / 2, 1.0e-3f);
    }
}

TEST (Paint, Chip)
{
    struct Case
    {
        Rect area;
        const char* text;
        juce::Colour colour;
    };
    const Case cases[] { { { 990, 106, 74, 18 }, "ADELANTE", plui::accentRed },
                         { { 10, 10, 60, 18 }, "x2", plui::accentCyan } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A 1100-wide canvas, because the first chip reaches x = 1064, past paint's 600.
        const auto r = record (1100, 200, [&] (juce::Graphics& g) { plui::drawChip (g, c.area, c.text, c.colour); });
        ASSERT_EQ (r.fills().size(), 1u);
        expectRect (r.fills()[0].bounds, c.area);
        expectColour (r.fills()[0], c.colour.withAlpha ((juce::uint8) 0x29).getARGB());

        ASSERT_EQ (r.renderer->text(), c.text);
        for (auto& g : r.glyphs())
        {
            EXPECT_EQ (g.colour(), c.colour);
            EXPECT_EQ (g.typefaceStyle, "Bold");
            EXPECT_FLOAT_EQ (g.height, 9.0f);
            // Tracking 0.5 at height 9 reaches the font as 0.5 / 9.
            EXPECT_NEAR (g.font.getExtraKerningFactor(), 0.5f / 9.0f, 1.0e-6f);
        }
        // The text is centred: the first baseline plus half the width measured with the same
        // arguments lands on the chip's centre.
        EXPECT_NEAR (r.glyphs().front().baseline.x + plui::textWidth (c.text, 9, 2, 0.5f) / 2, c.area.getCentreX(),
                     1.0e-3f);
    }
}

TEST (Paint, Plate)
{
    for (bool hot : { true, false })
        for (auto area : { Rect (790, 25, 128, 40), Rect (642.5f, 25, 140, 40) })
        {
            SCOPED_TRACE (juce::String ((int) hot) + " " + area.toString());
            // A 1000-wide canvas, because the first plate reaches x = 918.
            const auto r = record (1000, 100, [&] (juce::Graphics& g) { plui::drawPlate (g, area, hot); });
            const auto& f = r.fills();
            ASSERT_EQ (f.size(), 3u);
            // A hot plate draws its glow 4 pixels out, then the face and the outline. A cold one
            // draws the face, the outline and a highlight inset 8 from each side.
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
        // Both probes lie 3 pixels outside the plate {100, 50, 128, 40}, one left of it and one
        // above it. They are lit only by the hot glow.
        EXPECT_EQ (editor_testing::pixelAt (r.image, 97, 70) != juce::Colours::black, hot);
        EXPECT_EQ (editor_testing::pixelAt (r.image, 164, 47) != juce::Colours::black, hot);
        // The strip at x 90 to 95 starts 5 pixels past the glow's reach and stays black either
        // way.
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 90, 40, 5, 60 }, juce::Colours::black));
    }
}

TEST (Paint, Bars)
{
    const std::vector<float> one { 1.0f };
    std::vector<float> ramp;
    for (int i = 0; i < 10; ++i)
        ramp.push_back ((float) i);

    struct Case
    {
        const char* name;
        Rect area;
        std::vector<float> peaks;
        float from, to;
        bool reversed;
        int bars;
        float width;
        float firstHeight, lastHeight;
    };
    // Full peaks give 0.92 of the height: 40 × 0.92 = 36.8 and 10 × 0.92 = 9.2. The 300-wide strip
    // gives 100 bars on a 3-pixel pitch, and the 20-wide strip gives 8 bars on a 2.5 pitch with
    // width 1.5. Silence still draws bars 1.5 high.
    const Case cases[] {
        { "narrow strip keeps 8 bars", { 10, 10, 20, 10 }, one, 0, 1, false, 8, 1.5f, 9.2f, 9.2f },
        { "300 wide gives 100 bars", { 0, 50, 300, 40 }, one, 0, 1, false, 100, 2.0f, 36.8f, 36.8f },
        { "silence draws minimum bars", { 0, 0, 60, 20 }, { 0, 0, 0 }, 0, 1, false, 20, 2.0f, 1.5f, 1.5f },
        // bar 0 reads peak 5, bar 7 peak 9 (of 9): heights 20 * sqrt (5 / 9) * 0.92 and 18.4
        { "stretch of a ramp",
          { 0, 0, 24, 20 },
          ramp,
          0.5f,
          1,
          false,
          8,
          2.0f,
          20 * std::sqrt (5.0f / 9.0f) * 0.92f,
          18.4f },
        { "reversed ramp",
          { 0, 0, 24, 20 },
          ramp,
          0.5f,
          1,
          true,
          8,
          2.0f,
          18.4f,
          20 * std::sqrt (5.0f / 9.0f) * 0.92f },
        { "from = to draws nothing", { 0, 0, 60, 20 }, one, 0.5f, 0.5f, false, 0, 0, 0, 0 },
        { "from above to draws nothing", { 0, 0, 60, 20 }, one, 0.7f, 0.2f, false, 0, 0, 0, 0 },
        { "no peaks draws nothing", { 0, 0, 60, 20 }, {}, 0, 1, false, 0, 0, 0, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = paint ([&] (juce::Graphics& g)
                              { plui::drawBars (g, c.area, c.peaks, c.from, c.to, c.reversed, plui::accentCyan); });
        // An empty case must record no fill at all, not even an empty path.
        if (c.bars == 0)
        {
            EXPECT_TRUE (r.fills().empty());
            continue;
        }
        ASSERT_EQ (r.fills().size(), 1u); // one path, one fill
        expectColour (r.fills()[0], plui::accentCyan.getARGB());
        // Each bar is its own sub-path within the single path.
        const auto bars = editor_testing::subPathBounds (r.fills()[0].path);
        ASSERT_EQ ((int) bars.size(), c.bars);
        const auto cy = c.area.getCentreY();
        for (int i = 0; i < c.bars; ++i)
        {
            // Bars are spaced evenly across the area: with width 24 and 8 bars, bar 3 starts at x
            // 9.
            EXPECT_NEAR (bars[(size_t) i].getX(), c.area.getX() + c.area.getWidth() * (float) i / (float) c.bars,
                         1.0e-3f);
            EXPECT_NEAR (bars[(size_t) i].getWidth(), c.width, 1.0e-3f);
            // Every bar is centred vertically on the area, so it grows up and down alike.
            EXPECT_NEAR (bars[(size_t) i].getCentreY(), cy, 1.0e-3f);
        }
        EXPECT_NEAR (bars.front().getHeight(), c.firstHeight, 1.0e-3f);
        EXPECT_NEAR (bars.back().getHeight(), c.lastHeight, 1.0e-3f);
    }

    // Reversed shows the same bars back to front.
    const auto forward = paint (
        [&] (juce::Graphics& g) {
            plui::drawBars (g, { 0, 0, 60, 20 }, ramp, 0.1f, 0.9f, false, plui::accentRed);
        });
    const auto backward = paint (
        [&] (juce::Graphics& g) {
            plui::drawBars (g, { 0, 0, 60, 20 }, ramp, 0.1f, 0.9f, true, plui::accentRed);
        });
    const auto a = editor_testing::subPathBounds (forward.fills()[0].path),
               b = editor_testing::subPathBounds (backward.fills()[0].path);
    ASSERT_EQ (a.size(), b.size());
    // Reversing mirrors the heights: bar i forward equals bar n − 1 − i backward, within 1e-4.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i].getHeight(), b[a.size() - 1 - i].getHeight(), 1.0e-4f) << i;
}
