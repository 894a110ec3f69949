// Pointer input of the panel: ring selection, the step menu request, swaps, double clicks
// and the wheel, pad presses with their audition.
#include "MouseEditingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using editor_testing::setModel;
using namespace editor_testing::mouse_editing;

namespace
{
// Radians in a full turn, used to split the ring into equal step sectors.
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Converts a radius and angle into design coordinates around the ring's centre at (720, 396). The
// angle is measured clockwise from straight up: angle 0 lies above the centre, and twoPi / 4 lies
// to its right at (720 + radius, 396).
Point onRing (float radius, float angle)
{
    return { 720.0f + radius * std::sin (angle), 396.0f - radius * std::cos (angle) };
}
Point stepPoint (int step, int n = 16, float radius = 206.0f)
{
    // Returns the middle of a step's sector. With n steps, each step spans twoPi / n clockwise
    // from the top, so step 2 of 16 sits at 2.5 * twoPi / 16, about 0.98 rad. The default radius
    // of 206 lies inside the ring.
    return onRing (radius, ((float) step + 0.5f) * twoPi / (float) n);
}
juce::Rectangle<float> padRect (int i)
{
    // Pads sit in a 4 by 4 grid, each 187 by 100, with a 12-unit gap across (199 - 187) and down
    // (112 - 100). For example, pad 5 is column 1, row 1, with its corner at (527, 252).
    return { 328.0f + (float) (i % 4) * 199.0f, 140.0f + (float) (i / 4) * 112.0f, 187.0f, 100.0f };
}

// Steps that differ from each other in every bank, so a swap shows.
void distinctSteps (pl::Model& m)
{
    for (size_t b = 0; b < 4; ++b)
        for (size_t i = 0; i < 16; ++i)
        {
            // Uses chop (3i + b) mod 16. Since 3 and 16 share no factor, the 16 chops of a bank
            // are all different (bank 1 gives 1, 4, 7, …), so any swap of two steps changes the
            // bank.
            m.banks[b][i].chop = (int) ((i * 3 + b) % 16);
            // The stutter only cycles through 1 to 5 and repeats, so the chop is what tells the
            // steps apart.
            m.banks[b][i].stutter = 1 + (int) (i % 5);
        }
}

} // namespace

TEST (MouseEditing, PressOnARingStepSelectsWithoutUndo)
{
    // Each point is pressed with 8 and with 16 steps. The points are: the middle of step 1; the
    // last step's LED band at radius 271; the top at radius 150, which lies on a sector border and
    // belongs to step 0; the centre disc; and radius 275, past the ring. A step of -1 means no
    // step is hit.
    for (int n : { 8, 16 })
        for (const auto& [p, step] : std::vector<std::pair<Point, int>> { { stepPoint (1, n), 1 },
                                                                          { stepPoint (n - 1, n, 271.0f), n - 1 },
                                                                          { { 720.0f, 246.0f }, 0 },
                                                                          { { 720.0f, 396.0f }, -1 },
                                                                          { stepPoint (2, n, 275.0f), -1 } })
        {
            SCOPED_TRACE (juce::String (n) + " steps at " + p.toString());
            PanelRig rig;
            setModel (rig,
                      [n] (pl::Model& m)
                      {
                          m.numSteps = n;
                          // A selection of 3 is never one of the expected hits, so a press that
                          // misses must leave it at 3.
                          m.selectedStep = 3;
                      });
            rig.paint();
            const auto before = countsOf (rig);
            editor_testing::press (*rig.content, p);
            EXPECT_EQ (rig.model().selectedStep, step < 0 ? 3 : step);
            EXPECT_EQ (rig.content->dragStep, step);
            // A hit selects the step and arms dragStep. It costs one snapshot and one repaint but
            // never an undo entry; a miss costs nothing.
            expectCounts (rig, before, 0, step < 0 ? 0 : 1, step < 0 ? 0 : 1);
        }
}

TEST (MouseEditing, RightClickOnAStepNeitherSelectsNorArmsASwap)
{
    PanelRig rig;
    setModel (rig, distinctSteps);
    rig.paint();
    // A copy of bank 0, compared whole afterwards to show that nothing was swapped.
    const auto bank = rig.model().banks[0];
    const auto before = countsOf (rig);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // With the left button, this press, drag from step 5 to step 9 and release would swap the two
    // steps.
    editor_testing::press (*rig.content, stepPoint (5), right);
    editor_testing::drag (*rig.content, stepPoint (5), stepPoint (9), right);
    editor_testing::release (*rig.content, stepPoint (5), stepPoint (9), right);
    // The selection stays where the model had it.
    EXPECT_EQ (rig.model().selectedStep, 0);
    EXPECT_EQ (rig.content->dragStep, -1);
    EXPECT_TRUE (rig.model().banks[0] == bank);
    expectCounts (rig, before, 0, 0, 0);

    // On a zone the right button acts like the left one: bank button C.
    editor_testing::click (*rig.content, { 435.0f, 660.0f }, right);
    // The point (435, 660) is on bank button C. The click sets the bank to 2, counting A as 0, and
    // takes one undo entry like a left click would.
    EXPECT_EQ (rig.model().currentBank, 2);
    EXPECT_EQ (rig.undoCount(), before.undo + 1);
}

TEST (MouseEditing, RightClickAsksForTheStepMenuAtThePress)
{
    PanelRig rig;
    // A probe call checks whether showMenu records its requests into rig.menus. If it does not,
    // the test is skipped rather than failed. The probe's own record is then cleared, so only the
    // press's request is counted.
    juce::PopupMenu probe;
    rig.content->showMenu (probe, { 0, 0, 1, 1 }, [] (int) {});
    if (rig.menus.empty())
        GTEST_SKIP() << "Content::showMenu does not reach the menu seam in this build";
    rig.menus.clear();

    rig.paint();
    // Step 6 at radius 230.4, on the ring.
    const Point at = stepPoint (6, 16, 230.4f);
    editor_testing::press (*rig.content, at, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig.menus.size(), 1u);
    // The event's integer position, as JUCE rounds it.
    EXPECT_EQ (rig.menus[0].targetScreenArea,
               juce::Rectangle<int> (juce::roundToInt (at.x), juce::roundToInt (at.y), 1, 1));
    // Asking for the menu leaves the selection unchanged.
    EXPECT_EQ (rig.model().selectedStep, 0);
}

TEST (MouseEditing, DragSwapsTwoStepsOfTheCurrentBank)
{
    // The border between steps 2 and 3 of 16, at 3 * twoPi / 16 from the top.
    const float boundary = 3.0f * twoPi / 16.0f;
    // Each case drags from one point to another; swapWith is the step expected to trade places
    // with the pressed step, or -1 for none. Offsets of ±2.5 / 206 rad at radius 206 give 2.5
    // units of arc on each side of the border, about 5 units apart in total, which still counts as
    // a click. Offsets of ±3 / 206 give about 6 units, which swaps.
    const struct
    {
        const char* name;
        Point from, to;
        int swapWith;
    } cases[] = {
        { "to another step", stepPoint (2), stepPoint (9, 16, 260.0f), 9 },
        { "to the LED band of a neighbour", stepPoint (2), stepPoint (3, 16, 271.0f), 3 },
        { "within the step", stepPoint (2, 16, 160.0f), stepPoint (2, 16, 250.0f), -1 },
        { "into the centre disc", stepPoint (2), { 720.0f, 396.0f }, -1 },
        { "out of the ring", stepPoint (2), { 720.0f, 60.0f }, -1 },
        { "5 units over the border: a click", onRing (206.0f, boundary - 2.5f / 206.0f),
          onRing (206.0f, boundary + 2.5f / 206.0f), -1 },
        { "6 units over the border", onRing (206.0f, boundary - 3.0f / 206.0f),
          onRing (206.0f, boundary + 3.0f / 206.0f), 3 },
        { "from the centre disc", { 720.0f, 396.0f }, stepPoint (9), -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        setModel (rig,
                  [] (pl::Model& m)
                  {
                      distinctSteps (m);
                      m.currentBank = 6;
                  }); // clamped: bank 3
        rig.paint();
        // The reference copy is taken from banks[3], where the clamped current bank points.
        const auto bank = rig.model().banks[3];
        // The pressed step, taken from the panel's own hit test; it is -1 for the case starting on
        // the centre disc.
        const int from = rig.content->stepAtPoint (c.from);
        const auto before = countsOf (rig);
        dragFromTo (rig, c.from, c.to);
        const auto m = rig.model();
        // Without a swap, the bank is untouched and no undo entry is added. A press on a step
        // still selects it; a press on no step leaves the selection at 0.
        if (c.swapWith < 0)
        {
            EXPECT_TRUE (m.banks[3] == bank);
            EXPECT_EQ (rig.undoCount(), before.undo);
            EXPECT_EQ (m.selectedStep, from < 0 ? 0 : from);
            continue;
        }
        // The expected bank has the two steps traded and every other step as it was.
        auto swapped = bank;
        std::swap (swapped[(size_t) from], swapped[(size_t) c.swapWith]);
        EXPECT_TRUE (m.banks[3] == swapped);
        EXPECT_EQ (m.selectedStep, c.swapWith);
        expectCounts (rig, before, 1, 2, 3); // the selection, then the swap; press, drag and swap repaint
        // The release disarms dragStep again.
        EXPECT_EQ (rig.content->dragStep, -1);
    }
}

TEST (MouseEditing, DoubleClickReversesOnlyOnTheRingInSequencerMode)
{
    for (const bool pads : { false, true })
        for (const auto& [p, step] :
             std::vector<std::pair<Point, int>> { { stepPoint (6), 6 }, { { 720.0f, 396.0f }, -1 } })
        {
            SCOPED_TRACE (juce::String (pads ? "pads " : "ring ") + p.toString());
            PanelRig rig;
            setModel (rig,
                      [pads] (pl::Model& m)
                      {
                          m.mode = pads ? PlayMode::pads : PlayMode::sequencer;
                          m.currentBank = 1;
                      });
            rig.paint();
            const auto before = rig.model();
            const int undo = rig.undoCount();
            if (pads) // no presses: in pads mode the ring's place belongs to the pads
                rig.content->mouseDoubleClick (editor_testing::mouseEventAt (*rig.content, p, {}, 2));
            else
                editor_testing::doubleClick (*rig.content, p);
            // Only a double click on a ring step in sequencer mode acts. It turns on reverse for
            // step 6 of bank 1, selects that step and adds one undo entry. The centre disc and
            // pads mode change nothing.
            const bool acts = ! pads && step >= 0;
            EXPECT_EQ (rig.undoCount(), undo + (acts ? 1 : 0));
            EXPECT_EQ (rig.model().banks[1][6].reverse, acts);
            EXPECT_EQ (rig.model().selectedStep, acts ? 6 : before.selectedStep);
        }
}

// Only the sign of deltaY matters, and zero counts as a step down: chop 3 becomes 4 for 0.01 or
// 7.5, and 2 for 0. The result wraps modulo the step count, even from a chop out of range. With 8
// steps, 15 + 1 gives 16 mod 8 = 0, and 15 - 1 gives 14 mod 8 = 6.
TEST (MouseEditing, WheelStepsTheChopByOneAndWraps)
{
    const struct
    {
        int n, chop;
        float deltaY;
        int expected;
    } cases[] = {
        { 16, 3, 1.0f, 4 },   { 16, 3, -1.0f, 2 }, { 16, 3, 0.0f, 2 },  { 16, 3, 0.01f, 4 }, { 16, 3, 7.5f, 4 },
        { 16, 0, -1.0f, 15 }, { 8, 15, 1.0f, 0 },  { 8, 15, -1.0f, 6 }, { 8, 7, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " steps, chop " + juce::String (c.chop) + ", deltaY "
                      + juce::String (c.deltaY));
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      m.numSteps = c.n;
                      m.currentBank = 2;
                      m.banks[2][5].chop = c.chop;
                  });
        const auto before = countsOf (rig);
        // The wheel over step 5 edits that step in the current bank, bank 2.
        editor_testing::wheel (*rig.content, stepPoint (5, c.n), c.deltaY);
        EXPECT_EQ (rig.model().banks[2][5].chop, c.expected);
        EXPECT_EQ (rig.model().selectedStep, 5);
        // Each wheel event makes exactly one undo entry, one snapshot and one repaint.
        expectCounts (rig, before, 1, 1, 1);
    }

    // The wheel does nothing over the centre disc in sequencer mode, nor over a ring step in pads
    // mode.
    for (const bool pads : { false, true })
    {
        PanelRig rig;
        setModel (rig, [pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; });
        const auto model = rig.model();
        const auto before = countsOf (rig);
        editor_testing::wheel (*rig.content, pads ? stepPoint (5) : Point (720.0f, 396.0f), 1.0f);
        EXPECT_TRUE (rig.model() == model);
        expectCounts (rig, before, 0, 0, 0);
    }
}

TEST (MouseEditing, PadPressSelectsAndAuditionsActivePadsOnly)
{
    // Pads are half-open rectangles: the left and top edges are inside, the right and bottom edges
    // are not. For example, pad 0 covers x from 328 up to 515 and y from 140 up to 240. Pad 15
    // ends at (1112, 576). The pad field is the one expected to be selected and auditioned, or -1
    // for none.
    const struct
    {
        Point p;
        int n, pad;
        juce::ModifierKeys mods;
    } cases[] = {
        { { 328.0f, 140.0f }, 16, 0, juce::ModifierKeys::leftButtonModifier },
        { { 514.9f, 239.9f }, 16, 0, juce::ModifierKeys::leftButtonModifier },
        { { 515.0f, 180.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier }, // right edge, then the gap
        { { 527.0f, 140.0f }, 16, 1, juce::ModifierKeys::rightButtonModifier }, // the right button acts alike
        { { 400.0f, 240.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier }, // bottom edge
        { { 400.0f, 252.0f }, 16, 4, juce::ModifierKeys::leftButtonModifier },
        { { 1111.9f, 575.9f }, 16, 15, juce::ModifierKeys::leftButtonModifier },
        { { 1112.0f, 500.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier },
        { { 328.0f, 364.0f }, 9, 8, juce::ModifierKeys::leftButtonModifier },
        { { 328.0f, 364.0f }, 8, -1, juce::ModifierKeys::leftButtonModifier }, // past the step count: dimmed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString() + " with " + juce::String (c.n) + " steps");
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      m.mode = PlayMode::pads;
                      m.numSteps = c.n;
                      // Selected pad 2 is never an expected hit, so a miss must leave it at 2.
                      m.selectedPad = 2;
                  });
        rig.paint();
        const auto before = countsOf (rig);
        editor_testing::press (*rig.content, c.p, c.mods);
        EXPECT_EQ (rig.model().selectedPad, c.pad < 0 ? 2 : c.pad);
        // The audition request holds the pressed pad's index, or -1 after a press that hits no
        // pad.
        EXPECT_EQ (rig.processor->padAuditionRequest.load(), c.pad);
        // A pad hit takes one snapshot and one repaint, never an undo entry.
        expectCounts (rig, before, 0, c.pad < 0 ? 0 : 1, c.pad < 0 ? 0 : 1);
    }

    // A dimmed pad is no pad: the press reaches the zones under it.
    PanelRig rig;
    setModel (rig,
              [] (pl::Model& m)
              {
                  m.mode = PlayMode::pads;
                  m.numSteps = 4;
              });
    rig.paint();
    int zoneRuns = 0;
    // A hit zone laid exactly over pad 5, which is dimmed with 4 steps, counts the presses that
    // fall through to it.
    rig.content->addHitZone (padRect (5), [&zoneRuns] (const juce::MouseEvent&) { ++zoneRuns; });
    editor_testing::press (*rig.content, padRect (5).getCentre());
    EXPECT_EQ (zoneRuns, 1);
    // The selection stays on pad 0 and nothing is auditioned.
    EXPECT_EQ (rig.model().selectedPad, 0);
    EXPECT_EQ (rig.processor->padAuditionRequest.load(), -1);
}
