// What each popup menu result does to the model, the undo list and the window.
#include "MenuTestSupport.h"
#include "PanelRig.h"
#include "PlimoEditor.h"
#include "model/Generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>

using editor_testing::PanelRig;
using namespace editor_testing::menus;

TEST (Menus, WindowSizesResizeTheParentEditorOnly)
{
    NoWindowFile clean;
    PlimoProcessor processor;
    auto editor = std::make_unique<PlimoEditor> (processor); // opens at 0.85
    auto& content = *editor->content;

    // The anchor goes to the screen through the window's scale, with the panel as target.
    juce::PopupMenu::Options shown;
    // Replaces the real popup with a capture of its options, so nothing is shown and the anchor
    // can be checked.
    content.seams.showMenu = [&shown] (juce::PopupMenu&, const juce::PopupMenu::Options& o, std::function<void (int)>)
    { shown = o; };
    content.showMainMenu ({ 1244, 25, 40, 40 });
    EXPECT_EQ (shown.getTargetComponent(), &content);
    // The anchor, given in panel units, must reach the screen multiplied by the window's 0.85
    // scale; corners may differ by up to 1.5 pixels of rounding.
    const auto area = shown.getTargetScreenArea().toFloat(), scaled = juce::Rectangle<float> (1244, 25, 40, 40) * 0.85f;
    EXPECT_LT (area.getTopLeft().getDistanceFrom (scaled.getTopLeft()), 1.5f) << area.toString();
    EXPECT_LT (area.getBottomRight().getDistanceFrom (scaled.getBottomRight()), 1.5f) << area.toString();

    struct Case
    {
        int id, width, height;
    };
    // Each id is 100 plus a percentage of 1440 by 900: 160 gives 0.6, so 864 by 540.
    const Case cases[] { { 160, 864, 540 },  { 170, 1008, 630 },  { 185, 1224, 765 },
                         { 200, 1440, 900 }, { 215, 1656, 1035 }, { 230, 1872, 1170 } };
    const auto model = processor.modelCopy();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case starts from scale 1 with the flag clear, so the size and flag seen afterwards
        // can only come from the menu choice.
        editor->setScale (1.0f);
        editor->scaleDirty = false;
        content.onMainMenuResult (c.id);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        // Scale is (id - 100) / 100, so 185 gives 0.85.
        EXPECT_FLOAT_EQ (editor->scale, (float) (c.id - 100) / 100.0f);
        EXPECT_TRUE (editor->scaleDirty);
    }
    // Resizing touches neither the model nor the undo list.
    EXPECT_EQ (processor.modelCopy(), model);
    EXPECT_FALSE (processor.canUndo());

    // 85 % from 1.0, then closed: the scale is kept as text.
    editor->setScale (1.0f);
    // Choosing 85 % and then destroying the editor must leave the scale written with three
    // decimals.
    content.onMainMenuResult (185);
    editor.reset();
    EXPECT_EQ (PlimoEditor::windowSizeFile().loadFileAsString(), "0.850");

    // Without a window around the panel, a size choice does nothing at all.
    PanelRig rig;
    rig.content->onMainMenuResult (185);
    // No undo step and no repaint show the choice was ignored.
    EXPECT_EQ (rig.undoCount(), 0);
    EXPECT_TRUE (rig.repaints.empty());
}

TEST (Menus, KeyChoices)
{
    using Key = std::tuple<bool, int, bool>; // automatic, root, minor
    struct Case
    {
        Key start;
        int id;
        Key expected;
        int undos;
        // Model snapshots expected, as counted by the rig's generation; most cases equal undos,
        // but choosing the same key again takes a snapshot without an undo step.
        int snapshots = undos;
    };
    // Id 1 turns automatic on and keeps the stored key; 100 plus root picks a minor key and 200
    // plus root a major one, turning automatic off; 112 and 150 fall outside those ranges and
    // change nothing.
    const Case cases[] {
        { { true, 9, true }, 109, { false, 9, true }, 1 }, // La menor turns automatic off
        { { false, 9, true }, 1, { true, 9, true }, 1 },   // and back on, keeping the stored key
        { { false, 2, false }, 1, { true, 2, false }, 1 },
        { { true, 9, true }, 100, { false, 0, true }, 1 },       // Do menor
        { { true, 9, true }, 211, { false, 11, false }, 1 },     // Si mayor
        { { false, 4, false }, 204, { false, 4, false }, 0, 1 }, // the same key again: no undo step
        { { true, 9, true }, 150, { true, 9, true }, 0 },        // no such item
        { { true, 9, true }, 112, { true, 9, true }, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { std::tie (m.autoKey, m.keyRoot, m.keyMinor) = c.start; });
        // The generation is taken before the choice, so only snapshots the choice causes are
        // counted.
        const int generation = rig.generation();
        rig.content->onKeyMenuResult (c.id);
        const auto m = rig.model();
        EXPECT_EQ (Key (m.autoKey, m.keyRoot, m.keyMinor), c.expected);
        EXPECT_EQ (rig.undoCount(), c.undos);
        EXPECT_EQ (rig.generation() - generation, c.snapshots);
    }
}

TEST (Menus, FourVariationsSeedsDensitiesAndLocks)
{
    // The expected seeds below are worked out in 32-bit two's complement.
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max(), minInt = std::numeric_limits<int32_t>::min();
    struct Case
    {
        int32_t seed;
        float density;
        int32_t seeds[4];
    };
    // Bank i gets seed + 101 × (i + 1): 7 gives 108, 209, 310 and 411; from maxInt - 200, the
    // second value, maxInt + 2, wraps to minInt + 1.
    const Case cases[] {
        { 7, 0.95f, { 108, 209, 310, 411 } }, // densities 0.95, 1, 1, 1
        { 1, 0.2f, { 102, 203, 304, 405 } },
        { maxInt - 200, 0.5f, { maxInt - 99, minInt + 1, minInt + 102, minInt + 203 } }, // wraps, never overflows
        { -5, 0.0f, { 96, 197, 298, 399 } },
    };
    // A locked step in bank C with values no generator draws: chop 13, pitch 3, locked.
    const pl::Step locked { 13, false, false, false, false, true, 1, 3.0f };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.seed);
        PanelRig rig;
        // Set through the density parameter and read back, so the expected densities start from
        // the value the parameter actually stores.
        setDensity (rig, c.density);
        ASSERT_NEAR (density (rig), c.density, 1.0e-6f);
        setModel (rig,
                  [&c, &locked] (pl::Model& m)
                  {
                      m.seed = c.seed;
                      m.banks[2][5] = locked;
                  });
        const auto before = rig.model();

        // Id 2 generates all four banks at once.
        rig.content->onMainMenuResult (2);
        const auto after = rig.model();
        for (int i = 0; i < 4; ++i)
        {
            // Bank i uses the density raised by 0.1 per bank and capped at 1: starting from 0.95,
            // that is 0.95 and then 1 for the rest.
            const float d = std::min ((float) i * 0.1f + density (rig), 1.0f);
            // Each bank must equal buildStyleBank's result from the style, step count, that
            // density, that bank's seed and its previous contents.
            EXPECT_EQ (after.banks[(size_t) i],
                       buildStyleBank (before.style, before.numSteps, d, c.seeds[i], before.banks[(size_t) i]))
                << i;
        }
        // The model keeps the last bank's seed.
        EXPECT_EQ (after.seed, c.seeds[3]);
        // The locked step survives untouched.
        EXPECT_EQ (after.banks[2][5], locked);
        EXPECT_EQ (after.presetName, before.presetName);
        EXPECT_EQ (after.currentBank, before.currentBank);
        // All four banks change within one undo step.
        EXPECT_EQ (rig.undoCount(), 1);
        EXPECT_FALSE (rig.repaints.empty());
    }
}

TEST (Menus, ExportFolderIsRevealedAndOtherIdsDoNothing)
{
    PanelRig rig;
    const auto before = rig.model();
    rig.content->onMainMenuResult (3);
    // Id 3 reveals the export folder exactly once, recorded by the rig.
    ASSERT_EQ (rig.revealed.size(), 1u);
    EXPECT_EQ (rig.revealed[0], rig.processor->getExportFolder());
    EXPECT_TRUE (rig.revealed[0].isDirectory());

    // None of these ids has an action, so none may edit the model, add an undo step or reveal the
    // folder again.
    for (int id : { 1, 4, 5, 100 })
        rig.content->onMainMenuResult (id);
    EXPECT_EQ (rig.model(), before);
    EXPECT_EQ (rig.undoCount(), 0);
    EXPECT_EQ (rig.revealed.size(), 1u);
}

TEST (Menus, StepChoicesEditThatStepOnce)
{
    // Step 6 of bank B: chop 2, reversed, locked, stutter 4, pitch 5.
    const pl::Step start { 2, true, false, false, false, true, 4, 5.0f };
    struct Case
    {
        int id;
        std::function<void (pl::Step&)> expect;
        int undos;
    };
    // 100 plus a chop index picks that chop, 1 to 3 toggle reverse, mute and lock, and 4 clears
    // the step; 50 and 116 must change nothing.
    const Case cases[] {
        { 105, [] (pl::Step& s) { s.chop = 5; }, 1 },
        { 102, [] (pl::Step& s) { s.chop = 2; }, 0 }, // the same chop: no undo step
        { 1, [] (pl::Step& s) { s.reverse = false; }, 1 },
        { 2, [] (pl::Step& s) { s.mute = true; }, 1 },
        { 3, [] (pl::Step& s) { s.lock = false; }, 1 },
        { 4,
          [] (pl::Step& s)
          {
              // Every field returns to a default Step, lock included, before chop is set to the
              // step's own index.
              s = pl::Step {};
              s.chop = 6;
          },
          1 }, // cleared to position 6, lock too
        { 50, [] (pl::Step&) {}, 0 },
        { 116, [] (pl::Step&) {}, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        PanelRig rig;
        setModel (rig,
                  [&start] (pl::Model& m)
                  {
                      m.currentBank = 1;
                      m.banks[1][6] = start;
                      // The selected step differs from the edited step 6, so the result is seen
                      // acting on the step it is given, not on the selected one.
                      m.selectedStep = 3;
                  });
        // The expected model is the model before the choice with only the case's edit applied, so
        // any other change fails the comparison.
        auto expected = rig.model();
        rig.content->onStepMenuResult (6, c.id);
        c.expect (expected.banks[1][6]);
        EXPECT_EQ (rig.model(), expected);
        EXPECT_EQ (rig.undoCount(), c.undos);
    }
}
