// The ring sequencer view's drawing: segment bars, LED and gap pixels, the needle and the
// lit bank button, at scale 1.
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "RingViewPanelSupport.h"
#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using namespace editor_testing::ring_view;

// Steps 1 and 2 are reversed and steps 2 and 3 are muted, giving three special segments. Each of
// the three colours in the loop below must cover exactly one segment's bars, and the n-3 remaining
// steps give the forward, unmuted red bars. The table's bars per segment multiply to 144 bars for
// every size: 8x18, 12x12, 16x9.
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
                      m.selectedStep = -1;
                      m.banks[0][1].reverse = m.banks[0][2].reverse = m.banks[0][2].mute = m.banks[0][3].mute = true;
                  });
        const auto r = rig.paint();
        // Bars are searched in a 468-unit square around the ring centre (720, 396).
        const Rect band = boxAround ({ 720, 396 }, 2 * 234.0f, 2 * 234.0f);
        for (const auto colour : { plui::accentCyan.withAlpha (0.72f), plui::accentCyan.withAlpha (0.18f),
                                   plui::accentRed.withAlpha (0.18f) })
            EXPECT_EQ ((int) pathFillsIn (r, colour, band).size(), size.bars);
        const auto forward = pathFillsIn (r, plui::accentRed.withAlpha (0.72f), band);
        // This is an ASSERT because forward is indexed below.
        ASSERT_EQ ((int) forward.size(), size.bars * (size.n - 3));

        // e^(-3.2 u) + 0.12, held to 1: full length at the start, decaying; reversed rises.
        const auto length = [] (float u)
        { return std::max (3.0f, 46.0f * std::sqrt (std::min (1.0f, std::exp (-3.2f * u) + 0.12f))); };
        // Forward bar k sits at u = k / bars, so with 9 bars the last one is at u = 8/9.
        const float lastU = (float) (size.bars - 1) / (float) size.bars;
        EXPECT_NEAR (radialExtent (forward.front()->path), 46.0f, 0.02f);
        EXPECT_NEAR (radialExtent (forward[(size_t) size.bars - 1]->path), length (lastU), 0.02f);
        const auto reversed = pathFillsIn (r, plui::accentCyan.withAlpha (0.72f), band);
        // A reversed segment runs the envelope backwards, so its first bar is at u = 1: 46 *
        // sqrt(e^-3.2 + 0.12) = 46 * sqrt(0.1608), which is about 18.44. Its last bar is at 1 -
        // lastU.
        EXPECT_NEAR (radialExtent (reversed.front()->path), 18.44f, 0.02f);
        EXPECT_NEAR (radialExtent (reversed.back()->path), length (1.0f - lastU), 0.02f);
    }
}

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
    // The peaks rise from 0 in column 0 to 1 in column 699, so a bar's length is 46 * sqrt(column
    // / 699).
    for (size_t i = 0; i < 700; ++i)
        rig.content->peaks[i] = (float) i / 699.0f;
    rig.content->chopMarkers.clear(), rig.content->chopCount = 16;
    const auto r = rig.paint();
    const auto bars = pathFillsIn (r, plui::accentRed.withAlpha (0.72f), boxAround ({ 720, 396 }, 468, 468));
    ASSERT_EQ (bars.size(), 16u * 9u);
    // A chop's first column is c * 700 / 16 rounded down: for chop 15, 656.25 gives 656.
    EXPECT_NEAR (radialExtent (bars[0]->path), 46.0f * std::sqrt (656.0f / 699.0f), 0.02f); // chop 15, column 656
    EXPECT_NEAR (radialExtent (bars[9]->path), 46.0f * std::sqrt (43.0f / 699.0f), 0.02f);  // chop 1 from column 43
    // For chop 2, 87.5 gives column 87.
    EXPECT_NEAR (radialExtent (bars[18]->path), 46.0f * std::sqrt (87.0f / 699.0f), 0.02f);
    // Column 0 holds peak 0, so the length falls to its 3-unit floor.
    EXPECT_NEAR (radialExtent (bars[27]->path), 3.0f, 0.02f); // chop 0: a silent column
}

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
        // Radius 155 falls inside a segment's fill and radius 271 on its LED, both at the middle
        // of the segment's angle.
        EXPECT_EQ (at (onRing (155.0f, middleOf (c.step, 16))).getARGB(), c.fill);
        EXPECT_EQ (at (onRing (271.0f, middleOf (c.step, 16))).getARGB(), c.led);
        // At radius 206, the angle step * 2pi / 16 lies on a boundary between two segments.
        EXPECT_EQ (at (onRing (206.0f, (float) c.step * twoPi / 16.0f)).getARGB(), 0xff0c0d10u); // the gap
    }
    // The playing LED's glow reaches past the disc of radius 3.2.
    const juce::Colour disc (0xff0c0d10);
    // Next to the playing step, the pixel must differ from the disc by more than 20. One segment
    // on, it must be within 2.
    EXPECT_FALSE (editor_testing::isNear (at (onRing (275.0f, middleOf (4, 16))), disc, 20));
    EXPECT_TRUE (editor_testing::isNear (at (onRing (275.0f, middleOf (5, 16))), disc, 2));

    // A selection off the ring highlights nothing.
    EXPECT_EQ (pathFillsIn (r, juce::Colour (0xff2a1a1e), { 0, 0, 1440, 900 }).size(), 1u);
    setModel (rig, [] (pl::Model& m) { m.selectedStep = 16; });
    EXPECT_TRUE (pathFillsIn (rig.paint(), juce::Colour (0xff2a1a1e), { 0, 0, 1440, 900 }).empty());
}

TEST (RingView, NeedleFollowsThePhaseAndHidesWithoutAStep)
{
    const auto disc = juce::Colour (0xff0c0d10);
    // The needle colour is laid over the disc colour, which is what an anti-aliased pixel fully
    // covered by the needle shows.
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
        // The pixel sampled sits one pixel from the rounded tip, upward for phase 0.25 and to the
        // left otherwise.
        const auto pixel = c.phase == 0.25f ? editor_testing::pixelAt (r.image, x, y - 1)
                                            : editor_testing::pixelAt (r.image, x - 1, y);
        EXPECT_TRUE (editor_testing::isNear (pixel, c.shown ? needle : disc, 2)) << pixel.toDisplayString (true);

        const auto lines = pathFillsIn (r, juce::Colour (0xd9ffffff), { 0, 0, 1440, 900 });
        ASSERT_EQ (lines.size(), c.shown ? 1u : 0u);
        // The needle must run radially from 144 to 282, a length of 138. When it is hidden, the
        // check is skipped and lines is empty.
        EXPECT_TRUE (! c.shown || std::abs (radialExtent (lines[0]->path) - (282.0f - 144.0f)) < 0.02f);
    }
}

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
            // The bank buttons sit 44 units apart starting at x 327, and each button is searched
            // in a 40 by 36 box.
            const Rect around (327.0f + 44.0f * (float) i, 643.0f, 40.0f, 36.0f);
            EXPECT_EQ (pathFillsIn (r, plui::accentRed.withAlpha ((juce::uint8) 0x73), around).size(),
                       i == c.lit ? 1u : 0u);
            EXPECT_EQ (pathFillsIn (r, plui::accentRed.withAlpha ((juce::uint8) 0xcc), around).size(),
                       i == c.lit ? 1u : 0u);
            // Each button that is not lit draws its outline instead of the two fills.
            EXPECT_EQ (pathFillsIn (r, plui::pillOutline, around).size(), i == c.lit ? 0u : 1u);
        }
        // Step 1 of bank b stores chop 10 + b, and the tag reads 11 + shown bank, one above the
        // stored value; bank 2 reads 13.
        EXPECT_EQ (r.renderer->textIn (boxAround (onRing (244.0f, middleOf (0, 16)), 32, 18)),
                   juce::String (11 + c.shownBank));
    }
}
