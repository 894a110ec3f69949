// The ring sequencer view: its hit test, bank and shortcut buttons, texts, segment and
// needle pixels at scale 1.
#include "Generator.h"
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using editor_testing::Recording;
using Rect = juce::Rectangle<float>;
using namespace editor_testing::ring_view;

namespace
{
// Decodes the literal as UTF-8, so expected strings with multi-byte characters such as "·", "Ó" or
// the padlock compare character for character with what the renderer recorded.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// A w-by-h rectangle centred on c: centre (720, 396) with 32 by 18 gives (704, 387, 32, 18).
Rect boxAround (juce::Point<float> c, float w, float h)
{
    return { c.x - w / 2.0f, c.y - h / 2.0f, w, h };
}
// Sends each test's model change through the processor's applyEdit, so the next paint draws the
// edited model.
void setModel (PanelRig& rig, const std::function<void (pl::Model&)>& change)
{
    rig.processor->applyEdit (change, false);
}

// How far a bar reaches along its radius: the corners of a line segment's path.
float radialExtent (const juce::Path& path)
{
    // lo starts far above any distance and hi at zero, so the first point sets both; a path with
    // no points would return 0 - 1e9.
    float lo = 1.0e9f, hi = 0.0f;
    for (juce::Path::Iterator it (path); it.next();)
    {
        // Only each element's (x1, y1) is read. It is measured from the ring centre (720, 396),
        // the same centre that onRing uses.
        const auto d = juce::Point<float> (it.x1, it.y1).getDistanceFrom ({ 720.0f, 396.0f });
        lo = std::min (lo, d), hi = std::max (hi, d);
    }
    // Farthest minus nearest corner: for a thin bar laid along a radius this is its length, and
    // the bar's width adds only a tiny amount.
    return hi - lo;
}

// Picks solid path fills of exactly this colour whose bounds lie wholly inside within; rectangles,
// gradients and fills crossing the edge are left out. The recording's order is kept, which the bar
// tests rely on when they take front(), back() or an index.
std::vector<const editor_testing::FillRecord*> pathFillsIn (const Recording& r, juce::Colour colour, Rect within)
{
    std::vector<const editor_testing::FillRecord*> found;
    for (const auto& f : r.fills())
        if (f.kind == editor_testing::FillRecord::Kind::path && ! f.isGradient() && f.colour() == colour
            && within.contains (f.bounds))
            found.push_back (&f);
    return found;
}

// The tag as drawn: each padlock (a path in the tag colour, left of the glyphs) as "🔒".
juce::String tagAt (const Recording& r, int step, int n)
{
    // The tag's box is 44 by 14, centred at radius 166 on the step's middle angle, just inside the
    // inner edge at 150 that the hit test uses.
    const auto box = boxAround (onRing (166.0f, middleOf (step, n)), 44.0f, 14.0f);
    juce::String locks;
    const auto glyphs = r.renderer->glyphsIn (box);
    // The box grows by 1, so a padlock path touching its edge still counts.
    for (auto* f : pathFillsIn (r, plui::accentOrange, box.expanded (1.0f)))
    {
        // Each padlock must end left of the first glyph, with half a pixel to spare.
        EXPECT_TRUE (glyphs.empty() || f->bounds.getRight() <= glyphs.front().box.getX() + 0.5f);
        locks += utf8 ("🔒");
    }
    // Every glyph of the tag must be in the tag colour at height 9.
    for (const auto& g : glyphs)
        EXPECT_TRUE (g.colour() == plui::accentOrange && g.height == 9.0f);
    // Padlocks come first, then the text: a lock with stutter 4 reads "🔒x4".
    return locks + r.renderer->textIn (box);
}
} // namespace

// The band runs from radius 150 to 272 around (720, 396). (992, 396) lies at 3 o'clock and (720,
// 668) at 6 o'clock, both exactly at 272, and the centre itself is no step.
TEST (RingView, StepAtPointOnAndJustOffTheBandEdges)
{
    PanelRig rig;
    // Each of 8, 12 and 16 divides by 4, so 3 and 6 o'clock fall exactly on the starts of steps n
    // / 4 and n / 2.
    for (int n : { 8, 12, 16 })
    {
        SCOPED_TRACE (n);
        // One rig serves all three sizes, and each setModel changes only numSteps.
        setModel (rig, [n] (pl::Model& m) { m.numSteps = n; });
        // Distance 150 is inside, 149.9 not; 272 (the LED band) is inside; 12 o'clock splits step 0 from n - 1.
        const struct
        {
            juce::Point<float> p;
            int step;
        } cases[] = { { { 720.0f, 246.0f }, 0 },      { { 720.0f, 246.1f }, -1 },    { { 720.01f, 200.0f }, 0 },
                      { { 719.99f, 200.0f }, n - 1 }, { { 992.0f, 396.0f }, n / 4 }, { { 992.1f, 396.0f }, -1 },
                      { { 720.0f, 668.0f }, n / 2 },  { { 720.0f, 668.1f }, -1 },    { { 720.0f, 396.0f }, -1 } };
        for (const auto& c : cases)
            EXPECT_EQ (rig.content->stepAtPoint (c.p), c.step) << c.p.toString();

        for (int i = 0; i < n; ++i)
        {
            // Step i starts at i · 2π / n clockwise from 12 o'clock, which matches onRing's sin
            // for x and minus cos for y. For n = 8, step 2 starts at π/2, that is 3 o'clock.
            const float start = (float) i * twoPi / (float) n;
            EXPECT_EQ (rig.content->stepAtPoint (onRing (206.0f, middleOf (i, n))), i);
            EXPECT_EQ (rig.content->stepAtPoint (onRing (271.9f, start + 0.01f)), i); // the gap is the step's
            // A point just before a step's start, at the inner edge, belongs to the previous step;
            // for i = 0 the modulo wraps to n - 1.
            EXPECT_EQ (rig.content->stepAtPoint (onRing (150.1f, start - 0.01f)), (i + n - 1) % n);
            // These points sit at the step's middle but just outside the band on either side, so
            // they hit no step.
            EXPECT_EQ (rig.content->stepAtPoint (onRing (272.2f, middleOf (i, n))), -1);
            EXPECT_EQ (rig.content->stepAtPoint (onRing (149.8f, middleOf (i, n))), -1);
        }
    }
}

// Bank buttons (x = 328 + 44 i, 644, 38, 34) and shortcuts laid out leftwards from 1112:
// one undo entry and one snapshot each, also for the bank already shown.
TEST (RingView, ButtonsBelowTheRingWithOneUndoEach)
{
    constexpr int none = -1, bankA = 10; // bank buttons as bankA + i, shortcuts as their operation
    const struct
    {
        juce::Point<float> p;
        // The checks below read any action from 0 up to bankA as a shortcut and bankA upwards as a
        // bank.
        int action;
    } cases[] = {
        { { 328.0f, 644.0f }, bankA },
        { { 365.9f, 677.9f }, bankA },
        { { 366.0f, 660.0f }, none },
        { { 372.0f, 660.0f }, bankA + 1 },
        { { 420.0f, 660.0f }, bankA + 2 },
        { { 497.9f, 660.0f }, bankA + 3 },
        { { 498.0f, 660.0f }, none },
        { { 340.0f, 678.0f }, none },
        { { 1042.0f, 644.0f }, resetOrder },
        { { 1111.9f, 677.9f }, resetOrder }, // "Reset"
        { { 1035.9f, 660.0f }, randomizeChops },
        { { 946.0f, 660.0f }, randomizeChops }, // "Aleatorio"
        { { 900.0f, 660.0f }, toggleReverse },  // "Todo reversa"
        { { 1036.0f, 660.0f }, none },
        { { 940.0f, 660.0f }, none },
        { { 1112.0f, 660.0f }, none },
        { { 831.9f, 660.0f }, none },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString());
        // Each case gets a fresh rig, so the undo count, generation and model start the same every
        // time.
        PanelRig rig;
        setModel (rig,
                  [] (pl::Model& m)
                  {
                      // Bank 2 is current with 12 steps, and all 16 slots are filled. For i below
                      // 12 the chops run 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7. Chops 15, 14 and
                      // 13 lie past the 12-step ring, so a randomize has to bring any unlocked one
                      // back onto it.
                      m.numSteps = 12, m.currentBank = 2;
                      for (size_t i = 0; i < 16; ++i)
                          m.banks[2][i] = { (int) (i * 5) % 16, i % 3 == 0,     false, false, false,
                                            i == 2 || i == 7,   1 + (int) i % 4 };
                  });
        // The click is resolved against hitZones, which ZonesRegisteredAsDrawn reads back after a
        // paint, so the panel is painted first.
        rig.paint();
        const auto before = rig.model();
        // These are read after the set-up edit, so only the click's effects are counted.
        const int undo = rig.undoCount(), generation = rig.generation();
        editor_testing::click (*rig.content, c.p);
        const auto after = rig.model();
        // Any hit adds exactly one undo entry, including bank C, which is already current; a miss
        // adds none.
        EXPECT_EQ (rig.undoCount(), undo + (c.action == none ? 0 : 1));
        // Likewise, each hit advances the generation by one.
        EXPECT_EQ (rig.generation(), generation + (c.action == none ? 0 : 1));

        auto expected = before;
        // A bank button changes only currentBank: action 13 selects bank 3.
        if (c.action >= bankA)
            expected.currentBank = c.action - bankA;
        else if (c.action == toggleReverse || c.action == resetOrder)
            applyBankOperation (expected, c.action);
        else if (c.action == randomizeChops) // only the unlocked chops of the 12 steps move, and stay on the ring
            for (size_t i = 0; i < 12; ++i)
                if (! before.banks[2][i].lock)
                {
                    // The new chops are random, so each unlocked one is only bounded to 0..11. It
                    // is then copied into the expectation, letting the full comparison below check
                    // every other field.
                    EXPECT_TRUE (after.banks[2][i].chop >= 0 && after.banks[2][i].chop < 12);
                    expected.banks[2][i].chop = after.banks[2][i].chop;
                }
        // The whole model must equal the expectation, so nothing else may change.
        EXPECT_TRUE (after == expected);
        // Shortcuts must alter bank 2's steps, while bank buttons and misses must leave them
        // exactly as before.
        EXPECT_EQ (c.action >= 0 && c.action < bankA, after.banks[2] != before.banks[2]);
    }
}

TEST (RingView, ZonesRegisteredAsDrawn)
{
    PanelRig rig;
    rig.paint();
    const Rect expected[] = { { 328, 644, 38, 34 },  { 372, 644, 38, 34 }, { 416, 644, 38, 34 }, { 460, 644, 38, 34 },
                              { 1042, 644, 70, 34 }, { 946, 644, 90, 34 }, { 832, 644, 108, 34 } };
    std::vector<Rect> found;
    for (const auto& zone : rig.content->hitZones)
        if (zone.area.getY() == 644.0f && zone.area.getRight() <= 1134.0f) // the centre panel
            found.push_back (zone.area);
    // The four-iterator std::equal also fails when the counts differ, so an extra or missing zone
    // is caught.
    EXPECT_TRUE (std::equal (std::begin (expected), std::end (expected), found.begin(), found.end()));
}

TEST (RingView, FixedTexts)
{
    PanelRig rig;
    const auto r = rig.paint();
    const struct
    {
        Rect area;
        const char* text;
        juce::uint32 colour;
    } cases[] = {
        { { 340, 108, 400, 14 }, "TAMBOR·16SHOTS", 0xff858b96 },
        { { 990, 106, 74, 18 }, "●ADELANTE", 0xffff2d3d },
        { { 1070, 106, 60, 18 }, "◄REVERSA", 0xff27e1ff },
        { { 328, 628, 120, 12 }, "VARIACIÓN", 0xff858b96 },
        { { 900, 628, 212, 12 }, "ATAJOS", 0xff858b96 },
        { { 1042, 644, 70, 34 }, "Reset", 0xffc3c7ce },
        { { 946, 644, 90, 34 }, "Aleatorio", 0xffc3c7ce },
        { { 832, 644, 108, 34 }, "Todoreversa", 0xffc3c7ce },
        { { 339, 644, 23, 34 }, "A", 0xffeef0f3 },
        { { 383, 644, 23, 34 }, "B", 0xffc3c7ce },
        { { 427, 644, 23, 34 }, "C", 0xffc3c7ce },
        { { 471, 644, 23, 34 }, "D", 0xffc3c7ce },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (r.renderer->textIn (c.area), utf8 (c.text));
        for (const auto& g : r.renderer->glyphsIn (c.area))
            EXPECT_EQ (g.colour().getARGB(), c.colour) << c.text;
    }
    // The header's shot count follows numSteps: 16 by default, 8 after this edit.
    setModel (rig, [] (pl::Model& m) { m.numSteps = 8; });
    EXPECT_EQ (rig.paint().renderer->textIn ({ 340, 108, 400, 14 }), utf8 ("TAMBOR·8SHOTS"));
}

// Of the three pairs, only live and not yet captured shows the hint; captured or not live leaves
// the area empty.
TEST (RingView, CaptureHintOnlyWhileLiveAndWaiting)
{
    for (const auto& [live, captured] : { std::pair (true, false), std::pair (true, true), std::pair (false, false) })
    {
        PanelRig rig;
        setModel (rig, [live = live] (pl::Model& m) { m.live = live; });
        // loopCaptured is set on the processor directly, not through the model.
        rig.processor->loopCaptured = captured;
        EXPECT_EQ (rig.paint().renderer->textIn ({ 610, 488, 220, 14 }),
                   live && ! captured ? "DalePLAY:captura1vuelta" : "");
    }
}

// Step 3 shows its chop plus one, so a plain step reads "4" and chop 4 reads "5". Tape stop wins
// over stutter and pitch, stutter over pitch and gate, and pitch over gate. Pitch drops its
// fraction: 12.7 gives "+12", -5.9 "-5", 0.5 "+0" and -0.5 "0". Mute greys the number and shows
// MUTE even when reversed, muted and gated shows GATE, reverse alone turns the number cyan, and a
// lock puts a padlock first.
TEST (RingView, ChopNumbersAndTags)
{
    const struct
    {
        int n;
        std::function<void (pl::Step&)> set;
        const char* number;
        juce::uint32 colour;
        const char* tag;
    } cases[] = {
        { 16, [] (pl::Step& s) { s.chop = 4; }, "5", 0xffeef0f3, "" },
        { 8, [] (pl::Step& s) { s.chop = 15; }, "16", 0xffeef0f3, "" }, // a leftover chop keeps its number
        { 16, [] (pl::Step& s) { s.reverse = true; }, "4", 0xff7eefff, "" },
        { 16, [] (pl::Step& s) { s.mute = s.reverse = true; }, "4", 0xff858b96, "MUTE" },
        { 12,
          [] (pl::Step& s)
          {
              s.tapeStop = true;
              s.stutter = 4;
              s.pitch = 3;
          },
          "4", 0xffeef0f3, "TAPE" },
        { 16,
          [] (pl::Step& s)
          {
              s.stutter = 4;
              s.pitch = 3;
              s.gate = true;
          },
          "4", 0xffeef0f3, "x4" },
        { 16,
          [] (pl::Step& s)
          {
              s.pitch = 12.7f;
              s.gate = true;
          },
          "4", 0xffeef0f3, "+12" },
        { 16, [] (pl::Step& s) { s.pitch = -5.9f; }, "4", 0xffeef0f3, "-5" },
        { 16, [] (pl::Step& s) { s.pitch = 0.5f; }, "4", 0xffeef0f3, "+0" },
        { 16, [] (pl::Step& s) { s.pitch = -0.5f; }, "4", 0xffeef0f3, "0" },
        { 16, [] (pl::Step& s) { s.gate = s.mute = true; }, "4", 0xff858b96, "GATE" },
        { 16,
          [] (pl::Step& s)
          {
              s.lock = true;
              s.stutter = 4;
          },
          "4", 0xffeef0f3, "🔒x4" },
        { 16, [] (pl::Step& s) { s.lock = true; }, "4", 0xffeef0f3, "🔒" },
        { 8, [] (pl::Step& s) { s.lock = s.mute = true; }, "4", 0xff858b96, "🔒MUTE" },
    };
    for (const auto& c : cases)
    {
        // Names the step count and tag, so a failure shows which case it came from.
        SCOPED_TRACE (juce::String (c.n) + " steps, tag " + utf8 (c.tag));
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      // Plain banks come first, so step 3 plays chop 3 and only the case's change
                      // sets it apart from its neighbours.
                      plainBank (m);
                      m.numSteps = c.n;
                      c.set (m.banks[0][3]);
                  });
        const auto r = rig.paint();
        // The number sits at radius 244, between the tag's box at 166 and the band's outer edge at
        // 272.
        const auto numberBox = boxAround (onRing (244.0f, middleOf (3, c.n)), 32.0f, 18.0f);
        EXPECT_EQ (r.renderer->textIn (numberBox), c.number);
        for (const auto& g : r.renderer->glyphsIn (numberBox))
            EXPECT_TRUE (g.colour().getARGB() == c.colour && g.height == (c.n > 12 ? 14.0f : 16.0f));
        EXPECT_EQ (tagAt (r, 3, c.n), utf8 (c.tag));
        // Step 2 keeps its plain settings, so its tag must be empty.
        EXPECT_EQ (tagAt (r, 2, c.n), ""); // a plain neighbour
    }
}

// Each size gives 144 bars around the ring: 8 × 18, 12 × 12 and 16 × 9. Step 1 is reversed, step 2
// reversed and muted, step 3 muted, and the other n - 3 steps play forward. Red marks forward and
// cyan reversed, at alpha 0.72 when sounding and 0.18 when muted.
TEST (RingView, BarsPerSegmentColourAndEnvelope)
{
    const struct
    {
        int n, bars;
    } sizes[] = { { 8, 18 }, { 12, 12 }, { 16, 9 } };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.n);
        PanelRig rig; // no source: every segment shows the placeholder envelope
        setModel (rig,
                  [&size] (pl::Model& m)
                  {
                      plainBank (m);
                      m.numSteps = size.n;
                      // No step is selected for these draws.
                      m.selectedStep = -1;
                      m.banks[0][1].reverse = m.banks[0][2].reverse = m.banks[0][2].mute = m.banks[0][3].mute = true;
                  });
        const auto r = rig.paint();
        // A 468-pixel square around the centre, large enough to hold every bar.
        const Rect band = boxAround ({ 720, 396 }, 2 * 234.0f, 2 * 234.0f);
        for (const auto colour : { plui::accentCyan.withAlpha (0.72f), plui::accentCyan.withAlpha (0.18f),
                                   plui::accentRed.withAlpha (0.18f) })
            EXPECT_EQ ((int) pathFillsIn (r, colour, band).size(), size.bars);
        const auto forward = pathFillsIn (r, plui::accentRed.withAlpha (0.72f), band);
        ASSERT_EQ ((int) forward.size(), size.bars * (size.n - 3));

        // e^(-3.2 u) + 0.12, held to 1: full length at the start, decaying; reversed rises.
        const auto length = [] (float u)
        { return std::max (3.0f, 46.0f * std::sqrt (std::min (1.0f, std::exp (-3.2f * u) + 0.12f))); };
        // The last bar's position, 8/9 for 9 bars, where length gives 46 · √(e^-2.84 + 0.12) ≈
        // 19.4.
        const float lastU = (float) (size.bars - 1) / (float) size.bars;
        // At u = 0 the envelope is e^0 + 0.12, held to 1, so the first forward bar has the full
        // 46.
        EXPECT_NEAR (radialExtent (forward.front()->path), 46.0f, 0.02f);
        EXPECT_NEAR (radialExtent (forward[(size_t) size.bars - 1]->path), length (lastU), 0.02f);
        const auto reversed = pathFillsIn (r, plui::accentCyan.withAlpha (0.72f), band);
        // The first reversed bar takes the envelope at u = 1: 46 · √(e^-3.2 + 0.12) = 46 · √0.161
        // ≈ 18.44. The last one takes it at 1/bars.
        EXPECT_NEAR (radialExtent (reversed.front()->path), 18.44f, 0.02f);
        EXPECT_NEAR (radialExtent (reversed.back()->path), length (1.0f - lastU), 0.02f);
    }
}

// With 16 steps of 9 bars each, bars[0], [9], [18] and [27] are the first bars of steps 0 to 3. A
// chop's first bar reads the column at 700 c / 16 rounded down, with length 46 · √peak. Chop 15
// gives 656.25, so column 656; chop 1 gives 43 and chop 2 gives 87. Chop 0 reads column 0, whose
// peak of 0 leaves the 3-pixel minimum.
TEST (RingView, BarsFollowTheOverviewPeaks)
{
    PanelRig rig;
    setModel (rig,
              [] (pl::Model& m)
              {
                  plainBank (m);
                  m.selectedStep = -1;
                  m.banks[0][0].chop = 15;
                  m.banks[0][3].chop = 0;
              });
    // A rising overview without markers: chop c spans c/16 .. (c + 1)/16.
    rig.content->peaks.resize (700);
    // Column i holds i / 699, so the last column reaches 1.
    for (size_t i = 0; i < 700; ++i)
        rig.content->peaks[i] = (float) i / 699.0f;
    // With no markers and 16 chops, each chop takes an equal slice of the 700 columns.
    rig.content->chopMarkers.clear(), rig.content->chopCount = 16;
    const auto r = rig.paint();
    const auto bars = pathFillsIn (r, plui::accentRed.withAlpha (0.72f), boxAround ({ 720, 396 }, 468, 468));
    ASSERT_EQ (bars.size(), 16u * 9u);
    EXPECT_NEAR (radialExtent (bars[0]->path), 46.0f * std::sqrt (656.0f / 699.0f), 0.02f); // chop 15, column 656
    EXPECT_NEAR (radialExtent (bars[9]->path), 46.0f * std::sqrt (43.0f / 699.0f), 0.02f);  // chop 1 from column 43
    EXPECT_NEAR (radialExtent (bars[18]->path), 46.0f * std::sqrt (87.0f / 699.0f), 0.02f);
    EXPECT_NEAR (radialExtent (bars[27]->path), 3.0f, 0.02f); // chop 0: a silent column
}

// Step 2 is selected and step 4 is playing. The inner fill at radius 155 and the LED at 271 show
// one colour pair for the selected step, one for the playing step with its LED lit, and a plain
// pair for steps 0 and 9. The boundary at radius 206 shows the disc colour in every case.
TEST (RingView, SegmentLedAndGapPixels)
{
    PanelRig rig;
    setModel (rig,
              [] (pl::Model& m)
              {
                  plainBank (m);
                  m.selectedStep = 2;
              });
    rig.processor->currentStep = 4;
    rig.processor->loopPhase = 0.3f; // the needle crosses step 4, clear of every point looked at
    const auto r = rig.paint();
    // The casts truncate the point's coordinates to pick the pixel that is read.
    const auto at = [&r] (juce::Point<float> p) { return editor_testing::pixelAt (r.image, (int) p.x, (int) p.y); };
    const struct
    {
        int step;
        juce::uint32 fill, led;
    } cases[] = { { 2, 0xff2a1a1e, 0xff3a2427 },
                  { 4, 0xff26292f, 0xffff2d3d },
                  { 0, 0xff191b20, 0xff3a2427 },
                  { 9, 0xff191b20, 0xff3a2427 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        EXPECT_EQ (at (onRing (155.0f, middleOf (c.step, 16))).getARGB(), c.fill);
        EXPECT_EQ (at (onRing (271.0f, middleOf (c.step, 16))).getARGB(), c.led);
        EXPECT_EQ (at (onRing (206.0f, (float) c.step * twoPi / 16.0f)).getARGB(), 0xff0c0d10u); // the gap
    }
    // The playing LED's glow reaches past the disc of radius 3.2.
    const juce::Colour disc (0xff0c0d10);
    // At radius 275, the playing step 4 differs from the disc by more than 20, while step 5, which
    // is not playing, stays within 2.
    EXPECT_FALSE (editor_testing::isNear (at (onRing (275.0f, middleOf (4, 16))), disc, 20));
    EXPECT_TRUE (editor_testing::isNear (at (onRing (275.0f, middleOf (5, 16))), disc, 2));

    // A selection off the ring highlights nothing.
    EXPECT_EQ (pathFillsIn (r, juce::Colour (0xff2a1a1e), { 0, 0, 1440, 900 }).size(), 1u);
    // 16 lies past the last step of the default 16-step ring.
    setModel (rig, [] (pl::Model& m) { m.selectedStep = 16; });
    EXPECT_TRUE (pathFillsIn (rig.paint(), juce::Colour (0xff2a1a1e), { 0, 0, 1440, 900 }).empty());
}

// Phase 0.25 puts the needle at 3 o'clock and 0.5 at 6 o'clock. Without a current step it is not
// drawn at all.
TEST (RingView, NeedleFollowsThePhaseAndHidesWithoutAStep)
{
    const auto disc = juce::Colour (0xff0c0d10);
    // The needle's expected pixel is white at alpha 0xd9 laid over the disc colour.
    const auto needle = disc.overlaidWith (juce::Colour (0xd9ffffff));
    const struct
    {
        int step;
        float phase;
        bool shown;
    } cases[] = { { 0, 0.25f, true }, { 3, 0.5f, true }, { -1, 0.25f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        PanelRig rig;
        rig.processor->currentStep = c.step;
        rig.processor->loopPhase = c.phase;
        const auto r = rig.paint();
        const auto tip = onRing (274.0f, c.phase * twoPi); // between the segments' edge and the disc outline
        const int x = juce::roundToInt (tip.x), y = juce::roundToInt (tip.y);
        // The tip rounds to (994, 396) at 3 o'clock, and the pixel one row above it is read. At 6
        // o'clock it rounds to (720, 670), and the pixel one column to its left is read.
        const auto pixel = c.phase == 0.25f ? editor_testing::pixelAt (r.image, x, y - 1)
                                            : editor_testing::pixelAt (r.image, x - 1, y);
        EXPECT_TRUE (editor_testing::isNear (pixel, c.shown ? needle : disc, 2)) << pixel.toDisplayString (true);

        const auto lines = pathFillsIn (r, juce::Colour (0xd9ffffff), { 0, 0, 1440, 900 });
        ASSERT_EQ (lines.size(), c.shown ? 1u : 0u);
        // The drawn line must span radii 144 to 282, 138 long.
        EXPECT_TRUE (! c.shown || std::abs (radialExtent (lines[0]->path) - (282.0f - 144.0f)) < 0.02f);
    }
}

// Bank 2 lights its own button. Banks 5 and -1 light none, yet the ring shows banks 3 and 0, the
// ends of the 0..3 range.
TEST (RingView, CurrentBankLitUnclampedAndShownClamped)
{
    const struct
    {
        int bank, lit, shownBank;
    } cases[] = { { 2, 2, 2 }, { 5, -1, 3 }, { -1, -1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bank);
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      plainBank (m);
                      m.currentBank = c.bank;
                      for (size_t b = 0; b < 4; ++b)
                          m.banks[b][0].chop = 10 + (int) b; // the ring tells the banks apart by step 1's number
                  });
        const auto r = rig.paint();
        for (int i = 0; i < 4; ++i)
        {
            // This box reaches one pixel past button i at (328 + 44 i, 644, 38, 34) on every side.
            const Rect around (327.0f + 44.0f * (float) i, 643.0f, 40.0f, 36.0f);
            // The lit button has two red fills, at alpha 0x73 and 0xcc. Every other button has a
            // single pillOutline fill instead.
            EXPECT_EQ (pathFillsIn (r, plui::accentRed.withAlpha ((juce::uint8) 0x73), around).size(),
                       i == c.lit ? 1u : 0u);
            EXPECT_EQ (pathFillsIn (r, plui::accentRed.withAlpha ((juce::uint8) 0xcc), around).size(),
                       i == c.lit ? 1u : 0u);
            EXPECT_EQ (pathFillsIn (r, plui::pillOutline, around).size(), i == c.lit ? 0u : 1u);
        }
        // Step 1 of bank b shows chop 10 + b plus one, so the number is 11 plus the shown bank. It
        // reads "13" for bank 2, "14" when 5 is clamped to 3, and "11" when -1 is clamped to 0.
        EXPECT_EQ (r.renderer->textIn (boxAround (onRing (244.0f, middleOf (0, 16)), 32, 18)),
                   juce::String (11 + c.shownBank));
    }
}
