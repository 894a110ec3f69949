// The header strip as drawn: its texts and readouts through the recording renderer, the
// wordmark, the play LED and lit tab, and the shapes it draws.
#include "HeaderTestSupport.h"
#include "Pixels.h"
#include "kelv/SharedGfx.h"

#include <gtest/gtest.h>

#include <tuple>

using editor_testing::PanelRig;
using namespace editor_testing::header;

namespace
{
// Returns the first recorded fill whose top-left and bottom-right corners each lie strictly within
// tolerance of the given rectangle, or nullptr when no fill matches.
const editor_testing::FillRecord* findFill (const editor_testing::Recording& r, Rect bounds, float tolerance = 0.01f)
{
    for (auto& f : r.fills())
        if (f.bounds.getTopLeft().getDistanceFrom (bounds.getTopLeft()) < tolerance
            && f.bounds.getBottomRight().getDistanceFrom (bounds.getBottomRight()) < tolerance)
            return &f;
    return nullptr;
}
} // namespace

TEST (Header, DefaultTextsColoursAndSizes)
{
    PanelRig rig;
    const auto r = rig.paint();

    struct Case
    {
        Rect area;
        const char* text;
        juce::uint32 argb;
        float height;
    };
    // textIn drops spaces, so the name reads PERREOSTUTTER01. The default preset, index 1, shows
    // as the one-based P02.
    const Case cases[] {
        { { 189, 28, 101, 34 }, "EFECTO", 0xffffffff, 11.0f },
        { { 292, 28, 101, 34 }, "SAMPLER", 0xff858b96, 11.0f },
        { { 414, 25, 34, 40 }, "P02", 0xff7a3238, 10.0f },
        { { 448, 25, 136, 40 }, "PERREOSTUTTER01", 0xffff4d5a, 12.5f },
        { { 600, 25, 30, 40 }, "◂▸", 0xff7a3238, 11.0f },
        { { 654, 25, 48, 40 }, "ESTILO", 0xff858b96, 9.0f },
        { { 702, 25, 74, 40 }, "Reggaetón▾", 0xffeef0f3, 12.0f },
        { { 790, 25, 128, 40 }, "◎GENERAR", 0xffffffff, 12.0f },
        { { 956, 25, 60, 40 }, "120.00", 0xffff4d5a, 14.0f },
        { { 1016, 25, 52, 40 }, "BPMDAW", 0xff7a3238, 8.5f },
        { { 1088, 25, 62, 40 }, "AMIN", 0xffff4d5a, 13.5f },
        { { 1150, 25, 40, 40 }, "AUTO", 0xff7a3238, 8.5f },
        { { 1198, 25, 40, 40 }, "↶", 0xff858b96, 18.0f }, // nothing to undo yet: grey
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (utf8 (c.text));
        EXPECT_EQ (r.renderer->textIn (c.area), utf8 (c.text));
        // Each glyph in the area must match both the colour and the size, so one stray glyph in a
        // case's rectangle fails it.
        for (auto& g : r.renderer->glyphsIn (c.area))
        {
            EXPECT_EQ (g.colour().getARGB(), c.argb);
            EXPECT_FLOAT_EQ (g.height, c.height);
        }
    }
    // Poppins lacks the arrows, the triangle, the target and the undo hook.
    for (const char* symbol : { "◂", "▸", "▾", "◎", "↶" })
        for (auto& g : r.glyphs())
            if (g.codePoint == utf8 (symbol)[0])
            {
                EXPECT_EQ (g.typefaceName, "DejaVu Sans") << symbol;
            }
}

TEST (Header, WordmarkRunsAndTheirGradients)
{
    PanelRig rig;
    const auto r = rig.paint();
    // The wordmark's area is 20 to 186 across and 14 to 76 down.
    const auto glyphs = r.renderer->glyphsIn ({ 20, 14, 166, 62 });
    ASSERT_EQ (r.renderer->textIn ({ 20, 14, 166, 62 }), "PLIMO");

    // The wordmark's bold 36 font is rebuilt with its kerning, so the fifth glyph's expected start
    // is 34 plus the width of PLIM.
    auto font = kelv::SharedGfx::font (36.0f, 2);
    font.setExtraKerningFactor (0.1f);
    EXPECT_NEAR (glyphs[0].baseline.x, 34.0f, 0.01f);
    EXPECT_NEAR (glyphs[4].baseline.x, 34.0f + font.getStringWidthFloat ("PLIM"), 0.01f);

    struct Run
    {
        size_t glyph;
        juce::uint32 top, middle, bottom;
    };
    // The first run covers PLIM in white to grey, and the second is the O in red; each is checked
    // at its first glyph, 0 and 4.
    for (auto run : { Run { 0, 0xffffffff, 0xffe6e8ec, 0xff9aa0aa }, Run { 4, 0xffff6b74, 0xffff2d3d, 0xffb3001a } })
    {
        const auto& g = glyphs[run.glyph];
        EXPECT_EQ (g.typefaceStyle, "Bold");
        EXPECT_FLOAT_EQ (g.height, 36.0f);
        ASSERT_TRUE (g.fill.isGradient());
        const auto& gradient = *g.fill.gradient;
        ASSERT_EQ (gradient.getNumColours(), 3);
        EXPECT_EQ (gradient.getColour (0).getARGB(), run.top);
        // The middle stop sits at 0.6 of the way down.
        EXPECT_NEAR (gradient.getColourPosition (1), 0.6, 1.0e-6);
        EXPECT_EQ (gradient.getColour (1).getARGB(), run.middle);
        EXPECT_EQ (gradient.getColour (2).getARGB(), run.bottom);
        EXPECT_NEAR (gradient.point1.y, 26.0f, 1.0e-3f);
        EXPECT_NEAR (gradient.point2.y, 64.0f, 1.0e-3f);
        // The gradient is vertical, from y 26 to 64, because both points share one x.
        EXPECT_FLOAT_EQ (gradient.point1.x, gradient.point2.x);
    }
}

TEST (Header, ReadoutsFollowTheModelAndTheHost)
{
    struct Case
    {
        const char* name;
        std::function<void (PanelRig&)> setup;
        Rect area;
        const char* text;
    };
    // Each case works on a fresh rig: it sets the host or the model before the paint and reads one
    // box.
    const Case cases[] {
        { "tempo keeps two decimals",
          [] (PanelRig& r) { r.processor->hostBpm = 97.5f; },
          { 956, 25, 60, 40 },
          "97.50" },
        { "host playing", [] (PanelRig& r) { r.processor->hostPlaying = true; }, { 1016, 25, 52, 40 }, "BPMSYNC" },
        { "manual key, whatever is detected",
          [] (PanelRig& r)
          {
              // With autoKey off, this detected key does not appear; root 2 gives D, and the label
              // reads FIJO.
              r.processor->storeDetectedKey (4, true);
              setModel (r,
                        [] (pl::Model& m)
                        {
                            m.autoKey = false;
                            m.keyRoot = 2;
                            m.keyMinor = false;
                        });
          },
          { 1076, 25, 114, 40 },
          "DMAJFIJO" },
        { "detected key",
          [] (PanelRig& r) { r.processor->storeDetectedKey (10, false); },
          { 1076, 25, 114, 40 },
          "A#MAJAUTO" },
        { "root taken mod 12 from below",
          [] (PanelRig& r)
          {
              setModel (r,
                        [] (pl::Model& m)
                        {
                            m.autoKey = false;
                            // Root -1 taken modulo 12 is 11, which reads B.
                            m.keyRoot = -1;
                            m.keyMinor = true;
                        });
          },
          { 1076, 25, 114, 40 },
          "BMINFIJO" },
        { "style above 7 clamped",
          [] (PanelRig& r) { setModel (r, [] (pl::Model& m) { m.style = 99; }); },
          { 702, 25, 74, 40 },
          "Pop▾" },
        { "style below 0 clamped",
          [] (PanelRig& r) { setModel (r, [] (pl::Model& m) { m.style = -3; }); },
          { 702, 25, 74, 40 },
          "Reggaetón▾" },
        { "last factory preset",
          [] (PanelRig& r) { r.processor->loadPreset (11); },
          { 404, 25, 196, 40 },
          "P12VOCALCHOPSLENTOS" },
        { "a name of no factory preset",
          [] (PanelRig& r) { setModel (r, [] (pl::Model& m) { m.presetName = "Trap #123"; }); },
          { 404, 25, 196, 40 },
          "P01TRAP#123" },
        { "factory names compare case-sensitively",
          [] (PanelRig& r) { setModel (r, [] (pl::Model& m) { m.presetName = "trap rolls"; }); },
          { 404, 25, 196, 40 },
          "P01TRAPROLLS" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        c.setup (rig);
        const auto r = rig.paint();
        EXPECT_EQ (r.renderer->textIn (c.area), utf8 (c.text));
    }
}

TEST (Header, PlayLedAndLitTabByPixel)
{
    // The lit tab's colour 3.5 of the way down its 34-tall gradient: rows 30 to 32 centre on y
    // 31.5, which is 3.5 below the tab's top at 28.
    const juce::Colour face = juce::Colour (0xffff4a57).interpolatedWith (juce::Colour (0xffd4101f), 3.5f / 34.0f);
    const juce::Colour well (0xff0e0f12);
    struct Case
    {
        bool playing;
        PlayMode mode;
        juce::uint32 led;
        juce::Colour efecto, sampler;
    };
    const Case cases[] {
        { false, PlayMode::sequencer, 0xff3a2427, face, well },
        { true, PlayMode::pads, 0xffff2d3d, well, face },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.playing);
        PanelRig rig;
        rig.processor->hostPlaying = c.playing;
        setModel (rig, [&c] (pl::Model& m) { m.mode = c.mode; });
        const auto r = rig.paint();
        // The LED is sampled as a 2 by 2 block at x 943, y 44; it is dark red when the host is
        // stopped and bright red when it plays.
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 943, 44, 2, 2 }, juce::Colour (c.led), 2));
        // Above the labels, in the top of each tab.
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 230, 30, 20, 3 }, c.efecto, 3));
        // The unlit tab shows the well colour, so each case checks both tabs at once.
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 333, 30, 20, 3 }, c.sampler, 3));
    }
}

TEST (Header, StripGearAndLogoShapes)
{
    PanelRig rig;
    const auto r = rig.paint();

    // The strip is 1400 by 62 from x 20, y 14, and its gradient runs from its top at 14 to its
    // bottom at 76.
    const auto* strip = findFill (r, { 20, 14, 1400, 62 });
    ASSERT_TRUE (strip != nullptr && strip->isGradient());
    const auto& sg = *strip->fill.gradient;
    EXPECT_EQ (std::tuple (sg.getColour (0).getARGB(), sg.getColour (1).getARGB(), sg.point1.y, sg.point2.y),
               std::tuple (0xff24272du, 0xff16181cu, 14.0f, 76.0f));

    // Eight teeth reaching radius 9 around a disc of 6, then the hole.
    const auto* gear = findFill (r, { 1255, 36, 18, 18 }, 0.05f);
    ASSERT_NE (gear, nullptr);
    EXPECT_EQ (gear->colour().getARGB(), 0xff858b96u);
    const float pi = juce::MathConstants<float>::pi;
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        // Teeth sit every 45 degrees, clockwise from straight up; between is halfway to the next
        // tooth, where only the disc of radius 6 lies, so radius 8 falls outside.
        const float on = (float) tooth * pi / 4.0f, between = on + pi / 8.0f;
        EXPECT_TRUE (gear->path.contains (1264.0f + 7.0f * std::sin (on), 45.0f - 7.0f * std::cos (on))) << tooth;
        EXPECT_FALSE (gear->path.contains (1264.0f + 8.0f * std::sin (between), 45.0f - 8.0f * std::cos (between)))
            << tooth;
    }
    EXPECT_TRUE (gear->path.contains (1264.0f, 45.0f));
    // The 5 by 5 hole is centred on the gear's centre, 1261.5 + 2.5 = 1264.
    const auto* hole = findFill (r, { 1261.5f, 42.5f, 5, 5 });
    ASSERT_NE (hole, nullptr);
    EXPECT_EQ (hole->colour().getARGB(), 0xff1f2126u);
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 1264, 44, 1, 2 }, juce::Colour (0xff1f2126), 2));
    // Pixels at y 37 and 38 lie 7 to 8 above the centre, on the top tooth, so they show the gear's
    // grey.
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 1263, 37, 2, 2 }, juce::Colour (0xff858b96), 2));

    // The 500 x 200 logo at 44 tall: 110 wide, centred on x = 1350, overhanging the box.
    const auto* logo = findFill (r, { 1295, 23, 110, 44 });
    ASSERT_TRUE (logo != nullptr && logo->kind == editor_testing::FillRecord::Kind::image);
    // The box spans x 1292 to 1408, centred on 1350 like the logo; the logo runs from 23 to 67 and
    // overhangs the box's 25 to 65.
    const auto* box = findFill (r, { 1292, 25, 116, 40 });
    ASSERT_TRUE (box != nullptr && box->colour().getARGB() == 0xff050507u);

    // With an empty logo image, no image fill is drawn, but the box still is.
    rig.content->logo = juce::Image();
    const auto empty = rig.paint();
    EXPECT_EQ (findFill (empty, { 1295, 23, 110, 44 }), nullptr);
    EXPECT_NE (findFill (empty, { 1292, 25, 116, 40 }), nullptr);
}
