// The ring sequencer view's input: its hit test, and the bank and shortcut buttons below
// the ring with their zones.
#include "PanelRig.h"
#include "RingViewPanelSupport.h"
#include "RingViewTestSupport.h"
#include "model/Generator.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using namespace editor_testing::ring_view;

TEST (RingView, StepAtPointOnAndJustOffTheBandEdges)
{
    PanelRig rig;
    for (int n : { 8, 12, 16 })
    {
        SCOPED_TRACE (n);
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
            const float start = (float) i * twoPi / (float) n;
            EXPECT_EQ (rig.content->stepAtPoint (onRing (206.0f, middleOf (i, n))), i);
            EXPECT_EQ (rig.content->stepAtPoint (onRing (271.9f, start + 0.01f)), i); // the gap is the step's
            EXPECT_EQ (rig.content->stepAtPoint (onRing (150.1f, start - 0.01f)), (i + n - 1) % n);
            EXPECT_EQ (rig.content->stepAtPoint (onRing (272.2f, middleOf (i, n))), -1);
            EXPECT_EQ (rig.content->stepAtPoint (onRing (149.8f, middleOf (i, n))), -1);
        }
    }
}

// Bank buttons (x = 328 + 44 i, 644, 38, 34) and shortcuts laid out leftwards from 1112:
// one snapshot each, also for the bank already shown, and one undo entry for each that
// changed the model (not for the bank already shown).
TEST (RingView, ButtonsBelowTheRingWithOneUndoEach)
{
    constexpr int none = -1, bankA = 10; // bank buttons as bankA + i, shortcuts as their operation
    const struct
    {
        juce::Point<float> p;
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
        PanelRig rig;
        setModel (rig,
                  [] (pl::Model& m)
                  {
                      m.numSteps = 12, m.currentBank = 2;
                      for (size_t i = 0; i < 16; ++i)
                          m.banks[2][i] = { (int) (i * 5) % 16, i % 3 == 0,     false, false, false,
                                            i == 2 || i == 7,   1 + (int) i % 4 };
                  });
        rig.paint();
        const auto before = rig.model();
        const int undo = rig.undoCount(), generation = rig.generation();
        editor_testing::click (*rig.content, c.p);
        const auto after = rig.model();
        EXPECT_EQ (rig.undoCount(), undo + (c.action == none || c.action == bankA + 2 ? 0 : 1));
        EXPECT_EQ (c.action == bankA + 2, c.action != none && after == before);
        EXPECT_EQ (rig.generation(), generation + (c.action == none ? 0 : 1));

        auto expected = before;
        if (c.action >= bankA)
            expected.currentBank = c.action - bankA;
        else if (c.action == toggleReverse || c.action == resetOrder)
            applyBankOperation (expected, c.action);
        else if (c.action == randomizeChops) // only the unlocked chops of the 12 steps move, and stay on the ring
            for (size_t i = 0; i < 12; ++i)
                if (! before.banks[2][i].lock)
                {
                    EXPECT_TRUE (after.banks[2][i].chop >= 0 && after.banks[2][i].chop < 12);
                    expected.banks[2][i].chop = after.banks[2][i].chop;
                }
        EXPECT_TRUE (after == expected);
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
    EXPECT_TRUE (std::equal (std::begin (expected), std::end (expected), found.begin(), found.end()));
}
