// The panel's text and control paint routines (text, LEDs, pills, chips, waveform bars):
// geometry and colours through the recording renderer, ink through the pixels of images
// painted at scale 1.
#include "Paint.h"
#include "PaintTestSupport.h"
#include "Pixels.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::FillRecord;
using editor_testing::record;
using editor_testing::Recording;
using namespace editor_testing::painting;

// Paints "ABCD" once without tracking and once with 1.8 pixels of it, then compares the two glyph
// by glyph.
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
        // Tracking is carried as a kerning factor relative to the font height: 1.8 pixels at
        // height 9 gives 1.8 / 9 = 0.2, and zero tracking leaves the factor at 0.
        EXPECT_EQ (plain.glyphs()[i].font.getExtraKerningFactor(), 0.0f);
        EXPECT_NEAR (tracked.glyphs()[i].font.getExtraKerningFactor(), 0.2f, 1.0e-6f);
        EXPECT_EQ (tracked.glyphs()[i].typefaceStyle, "Medium");
        EXPECT_FLOAT_EQ (tracked.glyphs()[i].height, 9.0f);
        EXPECT_EQ (tracked.glyphs()[i].colour(), plui::textGrey);
        // Each character starts about 1.8 pixels further right per character before it.
        EXPECT_NEAR (tracked.glyphs()[i].baseline.x - plain.glyphs()[i].baseline.x, 1.8f * (float) i, 1.0e-3f);
    }
    // With centredLeft justification, the untracked first glyph starts exactly on the area's left
    // edge.
    EXPECT_NEAR (plain.glyphs()[0].baseline.x, area.getX(), 1.0e-3f);
    // The measured width grows by the tracking once per character, trailing one included: 4 × 1.8
    // = 7.2 pixels.
    EXPECT_NEAR (plui::textWidth ("ABCD", 9.0f, 1, 1.8f) - plui::textWidth ("ABCD", 9.0f, 1, 0.0f), 4 * 1.8f, 1.0e-3f);
}

// When on, an LED is a halo circle of 2.2 × radius at alpha 0x59, then the body circle. When off,
// it is only the body, in ledOff.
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
        // Fill order matters: the halo must come first so the body is drawn over it.
        ASSERT_EQ (r.fills().size(), c.on ? 2u : 1u);
        if (c.on)
            expectCircle (r.fills()[0], cx, cy, 2.2f * c.radius, c.colour.withAlpha ((juce::uint8) 0x59).getARGB());
        expectCircle (r.fills().back(), cx, cy, c.radius, (c.on ? c.colour : plui::ledOff).getARGB());

        EXPECT_EQ (editor_testing::pixelAt (r.image, (int) cx, (int) cy), c.on ? c.colour : plui::ledOff);
        // The probe sits at 1.6 × radius, outside the body but inside the 2.2 × radius halo. For
        // radius 3 that is x 54.8, read as pixel 54, within the 6.6-pixel halo, so it is non-black
        // only when on.
        const auto halo = editor_testing::pixelAt (r.image, (int) (cx + 1.6f * c.radius), (int) cy);
        EXPECT_EQ (halo == juce::Colours::black, ! c.on);
    }
}

// A pill is a vertical gradient face, then an outline, then an optional LED, then text in the
// Medium style whose colour and position follow the selection and LED flags.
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
        // The LED adds two fills when selected (halo and body) and one when not. So "Choke
        // (mono)", selected with an LED, gives 4 fills and "Mix" gives 2.
        ASSERT_EQ (f.size(), 2u + (c.withLed ? (c.selected ? 2u : 1u) : 0u));
        const auto x = c.area.getX(), y = c.area.getY(), w = c.area.getWidth(), h = c.area.getHeight();

        expectRect (f[0].bounds, c.area);
        expectVertical (f[0], plui::pillTop.getARGB(), plui::pillBottom.getARGB(), c.area);
        // The outline's bounds match the area within 0.01 even though it is stroked.
        expectRect (f[1].bounds, c.area, 0.01f);
        // The outline is the accent at alpha 0x73 when selected, otherwise the neutral pill
        // outline.
        expectColour (f[1], c.selected ? accent.withAlpha ((juce::uint8) 0x73).getARGB() : plui::pillOutline.getARGB());
        // The LED is centred 13 pixels in from the left edge and halfway down, radius 3.
        if (c.withLed)
            expectCircle (f.back(), x + 13, y + h / 2, 3, (c.selected ? accent : plui::ledOff).getARGB());

        // Spaces leave no glyphs in the recording, so the expected text drops them: "Choke (mono)"
        // is recorded as "Choke(mono)".
        ASSERT_EQ (r.renderer->text(), juce::String (c.text).removeCharacters (" "));
        for (auto& g : r.glyphs())
        {
            EXPECT_EQ (g.colour(), c.selected ? plui::textWhite : plui::textDim);
            EXPECT_EQ (g.typefaceStyle, "Medium");
            EXPECT_FLOAT_EQ (g.height, c.textHeight);
        }
        // For "Mix" at x 100, w 80, the text centre must be (111 + 176) / 2 = 143.5, while the
        // pill's own centre is 140.
        const auto first = r.glyphs().front().baseline.x;
        if (c.withLed) // left-aligned at x + 23
            EXPECT_NEAR (first, x + 23, 1.0e-3f);
        else // centred between x + 11 and x + w - 4, a little right of the pill's centre
            EXPECT_NEAR (first + plui::textWidth (c.text, c.textHeight, 1, 0) / 2, (x + 11 + x + w - 4) / 2, 1.0e-3f);
    }
}

// A chip is a single translucent fill of its colour at alpha 0x29, under Bold 9-pixel text in the
// full colour. Record's larger canvas is used because the first chip sits near x 990.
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
            // A factor of 0.5 / 9 is half a pixel of tracking at height 9.
            EXPECT_NEAR (g.font.getExtraKerningFactor(), 0.5f / 9.0f, 1.0e-6f);
        }
        // The text is centred on the chip, measured with the same height and tracking it was
        // painted with.
        EXPECT_NEAR (r.glyphs().front().baseline.x + plui::textWidth (c.text, 9, 2, 0.5f) / 2, c.area.getCentreX(),
                     1.0e-3f);
    }
}

// Bars are drawn as one path holding one rectangle per bar, spread evenly across the area and
// centred on its middle line.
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
    // Heights and widths follow the area. A single peak of 1 gives 0.92 of the height (10 × 0.92 =
    // 9.2, 40 × 0.92 = 36.8), and silence still gives 1.5-pixel bars. A 300-wide strip yields 100
    // bars spaced 3 apart and 2 wide, while a 20-wide strip keeps 8 bars of 1.5.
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
        // An empty or inverted from/to range, or an empty peak list, must produce no fill at all
        // rather than an empty path.
        if (c.bars == 0)
        {
            EXPECT_TRUE (r.fills().empty());
            continue;
        }
        ASSERT_EQ (r.fills().size(), 1u); // one path, one fill
        expectColour (r.fills()[0], plui::accentCyan.getARGB());
        // Splits the one filled path back into its bars so each bar can be checked.
        const auto bars = editor_testing::subPathBounds (r.fills()[0].path);
        ASSERT_EQ ((int) bars.size(), c.bars);
        const auto cy = c.area.getCentreY();
        for (int i = 0; i < c.bars; ++i)
        {
            // Bar i starts at i / bars of the width: in the 300-wide case, bar 1 starts at x 3.
            EXPECT_NEAR (bars[(size_t) i].getX(), c.area.getX() + c.area.getWidth() * (float) i / (float) c.bars,
                         1.0e-3f);
            EXPECT_NEAR (bars[(size_t) i].getWidth(), c.width, 1.0e-3f);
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
    // Same ramp, range and area, with only the direction flipped, so the heights must match in
    // mirror order.
    const auto a = editor_testing::subPathBounds (forward.fills()[0].path),
               b = editor_testing::subPathBounds (backward.fills()[0].path);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i].getHeight(), b[a.size() - 1 - i].getHeight(), 1.0e-4f) << i;
}
