// The right panel's presses: each zone changes the selected record with one undo entry and
// one snapshot; presses beside the zones do nothing; the zones in the order they register.
#include "DetailPanelTestSupport.h"
#include "Paint.h"
#include "PanelRig.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using namespace editor_testing::detail_panel;

// Each case uses a fresh rig. The model is set up without an undo entry and one point is pressed.
// The test then checks that the model equals the expectation applied to a pre-press copy, that the
// undo count and the generation each rose by exactly one, that something was repainted, and that
// one undo restores the pre-press model.
TEST (DetailPanel, PressesEditTheSelectedRecordWithOneUndoEach)
{
    struct Case
    {
        const char* name;
        Change setup;
        juce::Point<float> at;
        Change expected; // applied to the model as it was before the press
    };
    // The stutter cases set the cycle: 1 goes to 2 and 8 goes back to 1. A count outside the
    // cycle, such as 6, is expected to jump to 8, and the pad case's 4 also goes to 8.
    const Case cases[] {
        { "reverse on", [] (pl::Model& m) { m.selectedStep = 3; }, buttonArea (0).getCentre(),
          [] (pl::Model& m) { step (m, 0, 3).reverse = true; } },
        { "reverse off in bank 3",
          [] (pl::Model& m)
          {
              // Bank index 2 is the third bank, so the press must edit banks[2][5], not step 5 of
              // the first bank.
              m.currentBank = 2;
              m.selectedStep = 5;
              step (m, 2, 5).reverse = true;
          },
          buttonArea (0).getCentre(), [] (pl::Model& m) { step (m, 2, 5).reverse = false; } },
        { "stutter 1 to 2", {}, buttonArea (1).getCentre(), [] (pl::Model& m) { step (m, 0, 0).stutter = 2; } },
        { "stutter 8 to 1", [] (pl::Model& m) { step (m, 0, 0).stutter = 8; }, buttonArea (1).getCentre(),
          [] (pl::Model& m) { step (m, 0, 0).stutter = 1; } },
        { "stutter 6 held at 8", [] (pl::Model& m) { step (m, 0, 0).stutter = 6; }, buttonArea (1).getCentre(),
          [] (pl::Model& m) { step (m, 0, 0).stutter = 8; } },
        { "tape stop", {}, buttonArea (2).getCentre(), [] (pl::Model& m) { step (m, 0, 0).tapeStop = true; } },
        { "gate", {}, buttonArea (3).getCentre(), [] (pl::Model& m) { step (m, 0, 0).gate = true; } },
        { "mute", {}, buttonArea (4).getCentre(), [] (pl::Model& m) { step (m, 0, 0).mute = true; } },
        { "lock", {}, buttonArea (5).getCentre(), [] (pl::Model& m) { step (m, 0, 0).lock = true; } },
        { "unlock at the top left corner", [] (pl::Model& m) { step (m, 0, 0).lock = true; },
          buttonArea (5).getTopLeft(), [] (pl::Model& m) { step (m, 0, 0).lock = false; } },
        { "next chop wraps 7 to 0",
          [] (pl::Model& m)
          {
              // With numSteps 8 there are eight chops, so next from chop 7 wraps to 0.
              m.numSteps = 8;
              m.selectedStep = 7;
              step (m, 0, 7).chop = 7;
          },
          next, [] (pl::Model& m) { step (m, 0, 7).chop = 0; } },
        { "previous chop wraps 0 to 7",
          [] (pl::Model& m)
          {
              // Previous from chop 0 wraps to the last chop: with numSteps 8 that is 7.
              m.numSteps = 8;
              step (m, 0, 0).chop = 0;
          },
          previous, [] (pl::Model& m) { step (m, 0, 0).chop = 7; } },
        { "chop 12 of 8 forward",
          [] (pl::Model& m)
          {
              // Chop 12 lies past 8 steps. The expectations (5 forward here, 3 back in the next
              // case) show that it is first reduced to 12 mod 8 = 4 and then moved by one.
              m.numSteps = 8;
              step (m, 0, 0).chop = 12;
          },
          next, [] (pl::Model& m) { step (m, 0, 0).chop = 5; } },
        { "chop 12 of 8 back",
          [] (pl::Model& m)
          {
              m.numSteps = 8;
              step (m, 0, 0).chop = 12;
          },
          previous, [] (pl::Model& m) { step (m, 0, 0).chop = 3; } },
        { "next chop on 16", [] (pl::Model& m) { m.selectedStep = 2; }, next,
          [] (pl::Model& m) { step (m, 0, 2).chop = 3; } },
        { "key tuning off", {}, keySwitch.getCentre(), [] (pl::Model& m) { m.tune = false; } },
        { "key tuning on", [] (pl::Model& m) { m.tune = false; }, keySwitch.getCentre(),
          [] (pl::Model& m) { m.tune = true; } },
        { "pad reverse", pads (4), buttonArea (0).getCentre(), [] (pl::Model& m) { m.pads[4].reverse = true; } },
        { "pad stutter", pads (9, [] (pl::Model& m) { m.pads[9].stutter = 4; }), buttonArea (1).getCentre(),
          [] (pl::Model& m) { m.pads[9].stutter = 8; } },
        { "pad mute", pads (15), buttonArea (4).getCentre(), [] (pl::Model& m) { m.pads[15].mute = true; } },
        { "reset pad 5",
          pads (4,
                [] (pl::Model& m)
                {
                    // Every field of pad 5's record is moved away from its default, so the reset
                    // is seen to clear all of them.
                    auto& p = m.pads[4];
                    p = { 9, true, true, true, true, true, 4, 7.0f, 0.3f, -6.0f, 0.5f };
                }),
          buttonArea (5).getCentre(),
          [] (pl::Model& m)
          {
              // After the reset the record is a default Step whose chop is 4, the pad's own
              // zero-based index.
              m.pads[4] = pl::Step {};
              m.pads[4].chop = 4;
          } },
        { "pad key tuning", pads (2), keySwitch.getCentre(), [] (pl::Model& m) { m.tune = false; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        // setUp paints once so the hit zones exist before the press. It adds no undo entry.
        setUp (rig, c.setup);
        const auto before = rig.model();
        auto expected = before;
        c.expected (expected);
        // Both counters are read after setUp, so only the press's own effect is measured.
        const int undo = rig.undoCount(), generation = rig.generation();

        editor_testing::press (*rig.content, c.at);

        const auto after = rig.model();
        EXPECT_TRUE (after == expected);
        EXPECT_EQ (rig.undoCount(), undo + 1);
        EXPECT_EQ (rig.generation(), generation + 1);
        EXPECT_FALSE (rig.repaints.empty());

        // The entry holds the model as it was: undo brings it back whole.
        rig.processor->undo();
        // The result is compared against before rather than expected, which shows the entry stored
        // the whole pre-press model.
        EXPECT_TRUE (rig.model() == before);
    }
}

// Each point lies just outside a zone, and a zone excludes its right and bottom edges. Button 0
// spans x 1170 to 1282, so x 1282 misses it; button 4 spans y 334 to 368. The key switch ends at y
// 644, and 655 falls in the hint below it. x 1345 sits between the previous zone (1290 to 1330)
// and the next zone (1360 to 1400). The undo count must stay 0, which relies on setUp adding no
// entry.
TEST (DetailPanel, PressesBesideTheZonesDoNothing)
{
    struct Case
    {
        const char* name;
        Change setup;
        juce::Point<float> at;
    };
    const Case cases[] {
        { "pads: no previous zone", pads (4), previous },       { "pads: no next zone", pads (4), next },
        { "chop number between the zones", {}, { 1345, 228 } }, { "right edge of the next zone", {}, { 1400, 228 } },
        { "right edge of button 0", {}, { 1282, 271 } },        { "bottom edge of button 4", {}, { 1200, 368 } },
        { "bottom edge of the key switch", {}, { 1285, 644 } }, { "the tuning hint", {}, { 1285, 655 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        setUp (rig, c.setup);
        const auto before = rig.model();
        const int generation = rig.generation();
        editor_testing::press (*rig.content, c.at);
        EXPECT_TRUE (rig.model() == before);
        EXPECT_EQ (rig.undoCount(), 0);
        EXPECT_EQ (rig.generation(), generation);
    }
}

// Four presses from the default count of 1 walk through 2, 4, 8 and back to 1. After each press
// the test repaints and checks the label with its count, the chip (empty at 1) and the colour of
// the label's first glyph.
TEST (DetailPanel, StutterCyclesThroughItsCounts)
{
    PanelRig rig;
    setUp (rig, {});
    const char* const labels[] { "Stutterx2", "Stutterx4", "Stutterx8", "Stutter" };
    const char* const chips[] { "x2", "x4", "x8", "" };
    const int counts[] { 2, 4, 8, 1 };
    // Before any press the count is 1, so the label carries no count.
    EXPECT_EQ (rig.paint().renderer->textIn (buttonArea (1)), "Stutter");
    for (int press = 0; press < 4; ++press)
    {
        SCOPED_TRACE (press);
        editor_testing::press (*rig.content, buttonArea (1).getCentre());
        const auto r = rig.paint();
        EXPECT_EQ (rig.model().banks[0][0].stutter, counts[press]);
        EXPECT_EQ (rig.undoCount(), press + 1);
        EXPECT_EQ (r.renderer->textIn (buttonArea (1)), labels[press]);
        EXPECT_EQ (r.renderer->textIn (chipArea), chips[press]);
        // Lit (white text) exactly while the count is above 1.
        const auto glyphs = r.renderer->glyphsIn (buttonArea (1));
        ASSERT_FALSE (glyphs.empty());
        EXPECT_EQ (glyphs[0].colour(), counts[press] > 1 ? plui::textWhite : plui::textDim);
    }
}

// Sequencer mode registers the previous and next chop zones, six buttons and the key switch, nine
// zones in all. Pads mode drops the two chop zones and leaves seven.
TEST (DetailPanel, ZonesInRegistrationOrder)
{
    // The detail panel's zones are the last the paint registers (the bottom panel adds none).
    std::vector<Rect> sequencer { { 1290, 212, 40, 32 }, { 1360, 212, 40, 32 } };
    for (int b = 0; b < 6; ++b)
        sequencer.push_back (buttonArea (b));
    sequencer.push_back (keySwitch);
    // Pads mode has the same list minus its first two entries, the chop zones.
    const std::vector<Rect> padsOnly (sequencer.begin() + 2, sequencer.end());

    for (const bool padsMode : { false, true })
    {
        SCOPED_TRACE (padsMode ? "pads" : "sequencer");
        PanelRig rig;
        setUp (rig, padsMode ? pads (0) : Change {});
        const auto& expected = padsMode ? padsOnly : sequencer;
        const auto& zones = rig.content->hitZones;
        ASSERT_GE (zones.size(), expected.size());
        // Only the tail is compared because other panels register their zones first. With 20 zones
        // in pads mode, for example, the detail panel's zones start at index 13.
        const size_t first = zones.size() - expected.size();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (zones[first + i].area, expected[i]) << i;
        // The zone just before the tail must not be the next-chop zone, which shows that pads mode
        // leaves the chop zones out rather than registering them earlier.
        if (padsMode && first > 0)
        {
            EXPECT_NE (zones[first - 1].area, sequencer[1]);
        }
    }
}
