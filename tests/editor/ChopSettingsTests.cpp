// The left panel: every pill's zone, its model change, undo entry and snapshot; the lit
// states and texts as drawn; the file chooser through its seam; chops recomputed on a grid
// change of a loaded file.
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "TestHelpers.h"
#include "files/FileChops.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using editor_testing::utf8;

namespace
{
using Rect = juce::Rectangle<float>;
using Edit = std::function<void (pl::Model&)>;

// Six grid pills in three columns of two rows, 72.67 wide with a 6-unit gap. For example, i = 4 is
// column 1, row 1: x = 40 + 78.67 = 118.67 and y = 158 + 40 = 198. Pill 0's right edge is at
// 112.67 and pill 1's left edge at 118.67, the two edge points the zone cases probe.
Rect gridPill (int i)
{
    return { 40.0f + (float) (i % 3) * 78.666664f, 158.0f + (float) (i / 3) * 40.0f, 72.666664f, 34.0f };
}
// Four step pills in one row at y = 304, 53 wide with a 6-unit gap, so pill 3 spans 217 to 270 and
// the row's bottom edge is 338.
Rect stepPill (int j)
{
    return { 40.0f + (float) j * 59.0f, 304.0f, 53.0f, 34.0f };
}
// The live and file pills leave a 6-unit gap from 152 to 158, where the "between the source pills"
// click at x = 155 lands.
const Rect transientPill (40, 238, 230, 34), livePill (40, 592, 112, 34), filePill (158, 592, 112, 34),
    freezeToggle (40, 632, 230, 34);

// The LED of a pill: opaque at its centre, in the accent when lit.
juce::Colour ledOf (const juce::Image& image, Rect pill)
{
    // 13 units in from the pill's left and 17 down, half its 34-unit height, which is the LED's
    // centre.
    return editor_testing::pixelAt (image, (int) (pill.getX() + 13.0f), (int) (pill.getY() + 17.0f));
}

// Tests take their baselines (model, undo count, generation) after this call, so whatever it
// records itself is outside what they compare.
void setUp (PanelRig& rig, const Edit& edit)
{
    rig.processor->applyEdit (edit, false);
}

// A file of silence with short bursts starting on 256-sample frame edges, so each burst is
// one clear onset for the transient detector.
juce::File writeBurstFile (const juce::File& file, const std::vector<int>& bursts, int length)
{
    // Silent except the bursts: each is 1200 samples of a 0.6 sine, clipped at the file's end, on
    // both channels.
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    for (int start : bursts)
        for (int s = start; s < juce::jmin (length, start + 1200); ++s)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, s, 0.6f * (float) std::sin (0.05 * (s - start)));

    // Written as 48 kHz, 16-bit, the rate the onset positions below are counted in.
    return testing_support::writeWav (file, audio, 48000.0, 16);
}

// The chops the loaded file would get from the model as it stands now.
ChopView expectedChops (PlimoProcessor& p)
{
    // A fresh cut from the current host tempo and model. It stops matching the stored chops once
    // the tempo moves, which lets the tests tell whether a click re-cut the file.
    return p.readModel (
        [&p] (const pl::Model& m) {
            return cutFileIntoChops (*p.file.fileBuffer, p.file.fileSampleRate, p.file.fileNameBpm, p.hostBpm.load(), m)
                .view;
        });
}

ChopView fileChops (PlimoProcessor& p)
{
    // The chops the processor holds now; the model argument is not used, the call only supplies
    // the same readModel access as expectedChops.
    return p.readModel ([&p] (const pl::Model&) { return p.file.fileChops; });
}

bool sameCut (const ChopView& a, const ChopView& b)
{
    // A differing count ends the comparison early; otherwise all maxSteps slots are compared, the
    // ones past numChops too.
    if (a.numChops != b.numChops)
        return false;
    for (int c = 0; c < pl::maxSteps; ++c)
        if (a.starts[c] != b.starts[c] || a.lengths[c] != b.lengths[c])
            return false;
    return true;
}
} // namespace

TEST (ChopSettings, EveryZoneChangesTheModelWithOneUndoEntry)
{
    // A case starts from setup, and change applied to a copy of the starting model gives the
    // expected one. A null change means a miss, which must leave model, undo count, generation and
    // repaints as they were.
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        Edit setup, change; // change: what the click does to the model; null for a miss
    };
    const Edit none = [] (pl::Model&) {};
    const auto division = [] (int d) { return [d] (pl::Model& m) { m.division = d; }; };
    // Sets the step count together with both selections, to check how a step-count pill treats
    // selections beyond the new count.
    const auto steps = [] (int n, int step, int pad)
    {
        return [=] (pl::Model& m)
        {
            m.numSteps = n;
            m.selectedStep = step;
            m.selectedPad = pad;
        };
    };
    // The "none" change is non-null, so it counts as a hit that publishes without changing
    // anything. The step cases show both selections clamped to the new count minus one: from 16
    // steps with step 12 and pad 15, choosing 8 gives 7 and 7, while a selection already below the
    // count stays.
    const Case cases[] = {
        { "1/32", gridPill (0).getCentre(), none, division (0) },
        { "1/16 already lit", gridPill (1).getCentre(), none, division (1) },
        { "1/8", gridPill (2).getCentre(), none, division (2) },
        { "1/8 already 1/8", gridPill (2).getCentre(), division (2), division (2) },
        { "1/4", gridPill (3).getCentre(), none, division (3) },
        { "1/2", gridPill (4).getCentre(), none, division (4) },
        { "1 COMP", gridPill (5).getCentre(), none, division (5) },
        { "grid pill's top left corner", { 40.0f, 158.0f }, division (4), division (0) },
        { "right edge of 1/32 (outside)", { 112.67f, 170.0f }, none, nullptr },
        { "left edge of 1/16", { 118.67f, 159.0f }, division (5), division (1) },
        { "transients", transientPill.getCentre(), none, division (6) },
        { "transients already", transientPill.getCentre(), division (6), division (6) },
        { "4 clamps both", stepPill (0).getCentre(), steps (16, 9, 3), steps (4, 3, 3) },
        { "8 with step 12 and pad 15", stepPill (1).getCentre(), steps (16, 12, 15), steps (8, 7, 7) },
        { "12 with step 15 and pad 11", stepPill (2).getCentre(), steps (8, 15, 11), steps (12, 11, 11) },
        { "16 keeps the selections", stepPill (3).getCentre(), steps (8, 12, 15), steps (16, 12, 15) },
        { "16 already", stepPill (3).getCentre(), none, steps (16, 0, 0) },
        { "bottom edge of the step pills", { 70.0f, 338.0f }, none, nullptr },
        { "En vivo while live", livePill.getCentre(), none, none },
        { "En vivo from the file", livePill.getCentre(), [] (pl::Model& m) { m.live = false; },
          [] (pl::Model& m) { m.live = true; } },
        { "freeze on", freezeToggle.getCentre(), none, [] (pl::Model& m) { m.freeze = true; } },
        { "freeze off", freezeToggle.getCentre(), [] (pl::Model& m) { m.freeze = true; },
          [] (pl::Model& m) { m.freeze = false; } },
        { "between the source pills", { 155.0f, 600.0f }, none, nullptr },
        { "label above the grid", { 60.0f, 146.0f }, none, nullptr },
    };

    // The panel must behave the same whether the model is in step or pad mode.
    for (auto mode : { PlayMode::sequencer, PlayMode::pads })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (mode == PlayMode::pads ? " (pads)" : " (steps)"));
            PanelRig rig;
            setUp (rig,
                   [&] (pl::Model& m)
                   {
                       m.mode = mode;
                       c.setup (m);
                   });
            const auto before = rig.model();
            const int undos = rig.undoCount(), generation = rig.generation();

            rig.paint();
            editor_testing::click (*rig.content, c.at);

            auto expected = before;
            if (c.change)
                c.change (expected);
            const auto after = rig.model();
            EXPECT_TRUE (after == expected)
                << "division " << after.division << ", steps " << after.numSteps << ", step " << after.selectedStep
                << ", pad " << after.selectedPad << ", live " << after.live << ", freeze " << after.freeze;
            // A click on what is already chosen publishes but leaves no undo step.
            const int entries = c.change ? 1 : 0;
            // The undo count grows only on a hit that changes the model, while the generation
            // grows on every hit. For "1/16 already lit" the model is unchanged, so the undo count
            // stays and the generation goes up by one.
            EXPECT_EQ (rig.undoCount(), undos + (after == before ? 0 : entries));
            EXPECT_EQ (rig.generation(), generation + entries);
            // A repaint is requested exactly when the click hits a zone.
            EXPECT_EQ (rig.repaints.empty(), ! c.change);
        }
}

TEST (ChopSettings, TextsAsDrawn)
{
    struct Case
    {
        Rect area;
        juce::String text;
        juce::Colour colour;
    };
    // Expected texts have no spaces, matching how textIn strings the glyphs together. The default
    // model lights 1/16, 16 steps and live capture, so those pills draw white and the other pills
    // dim.
    const Case cases[] = {
        { { 52, 108, 200, 14 }, "CORTE", plui::textGrey },
        { { 40, 140, 220, 12 }, utf8 ("TAMAÑODELCHOP"), plui::textGrey },
        { gridPill (0), "1/32", plui::textDim },
        { gridPill (1), "1/16", plui::textWhite },
        { gridPill (2), "1/8", plui::textDim },
        { gridPill (3), "1/4", plui::textDim },
        { gridPill (4), "1/2", plui::textDim },
        { gridPill (5), "1COMP", plui::textDim },
        { transientPill, utf8 ("TRANSIENTE·cortaencadagolpe"), plui::textDim },
        { { 40, 286, 220, 12 }, "PASOS/CHOPS", plui::textGrey },
        { stepPill (0), "4", plui::textDim },
        { stepPill (1), "8", plui::textDim },
        { stepPill (2), "12", plui::textDim },
        { stepPill (3), "16", plui::textWhite },
        { { 40, 574, 220, 12 }, "FUENTE", plui::textGrey },
        { livePill, "Envivo", plui::textWhite },
        { filePill, "Archivo", plui::textDim },
        { freezeToggle, utf8 ("❄Congelarcaptura"), plui::textDim },
    };

    PanelRig rig;
    const auto r = rig.paint();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (r.renderer->textIn (c.area), c.text);
        // Every glyph in the area must have the colour, not only the first.
        for (const auto& glyph : r.renderer->glyphsIn (c.area))
            EXPECT_EQ (glyph.colour(), c.colour);
    }

    // Labels 9 units Medium, pills 11 units Medium.
    for (const auto& glyph : r.renderer->glyphsIn ({ 40, 140, 220, 12 }))
    {
        EXPECT_NEAR (glyph.height, 9.0f, 1.0e-3f);
        EXPECT_EQ (glyph.typefaceStyle, "Medium");
    }
    for (const auto& glyph : r.renderer->glyphsIn (transientPill))
        EXPECT_NEAR (glyph.height, 11.0f, 1.0e-3f);
}

TEST (ChopSettings, LitPillsFollowTheModel)
{
    struct Case
    {
        int division, steps;
        bool live, freeze;
    };
    // Each case lights a different grid pill and step pill, and the four cover every pairing of
    // live and freeze. Division 6 lights the transient pill and no grid pill.
    const Case cases[] = { { 0, 4, true, false },
                           { 2, 8, false, true },
                           { 5, 12, false, false },
                           { 6, 16, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.division);
        PanelRig rig;
        setUp (rig,
               [&] (pl::Model& m)
               {
                   m.division = c.division;
                   m.numSteps = c.steps;
                   m.live = c.live;
                   m.freeze = c.freeze;
               });
        const auto r = rig.paint();
        // Red unless the caller gives an accent; only the freeze toggle lights in cyan.
        const auto lit = [&] (Rect pill, bool on, juce::Colour accent = plui::accentRed)
        { EXPECT_EQ (ledOf (r.image, pill), on ? accent : plui::ledOff) << pill.toString(); };

        // Grid pill i is lit only for division i; step pill j only for 4 + 4j steps, so pill 2 for
        // 12.
        for (int i = 0; i < 6; ++i)
            lit (gridPill (i), c.division == i);
        lit (transientPill, c.division == 6);
        for (int j = 0; j < 4; ++j)
            lit (stepPill (j), c.steps == 4 + 4 * j);
        // Exactly one source is lit; "Archivo" before any file when live capture is off.
        lit (livePill, c.live);
        lit (filePill, ! c.live);
        lit (freezeToggle, c.freeze, plui::accentCyan);
    }
}

TEST (ChopSettings, FreezeToggleTwiceSwitchesItsText)
{
    PanelRig rig;
    const juce::String texts[] = { utf8 ("❄Congelarcaptura"), utf8 ("❄Congelado(nocaptura)"),
                                   utf8 ("❄Congelarcaptura") };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto r = rig.paint();
        EXPECT_EQ (r.renderer->textIn (freezeToggle), texts[i]);
        const auto glyphs = r.renderer->glyphsIn (freezeToggle);
        ASSERT_FALSE (glyphs.empty());
        // The first glyph, the one before the words, is drawn in DejaVu Sans; the last glyph turns
        // white only while frozen.
        EXPECT_EQ (glyphs.front().typefaceName, "DejaVu Sans");
        EXPECT_EQ (glyphs.back().colour(), i == 1 ? plui::textWhite : plui::textDim);
        // Each freeze click leaves one undo entry, so the i-th paint follows i clicks.
        EXPECT_EQ (rig.undoCount(), i);
        if (i < 2)
            editor_testing::click (*rig.content, freezeToggle.getCentre());
    }
}

TEST (ChopSettings, FileButtonOnlyOpensTheChooser)
{
    PanelRig rig;
    const auto before = rig.model();
    const int generation = rig.generation();

    rig.paint();
    editor_testing::click (*rig.content, filePill.getCentre());
    ASSERT_EQ (rig.choosers.size(), 1u);
    EXPECT_EQ (rig.choosers[0].title, "Elige un audio para cortar");
    EXPECT_EQ (rig.choosers[0].patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    EXPECT_EQ (rig.choosers[0].flags,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // The chooser records a completion callback even though nothing has been chosen.
    EXPECT_TRUE ((bool) rig.choosers[0].done);
    ASSERT_NE (rig.content->fileChooser, nullptr);
    EXPECT_TRUE (rig.model() == before);
    EXPECT_EQ (rig.undoCount(), 0);
    EXPECT_EQ (rig.generation(), generation);

    // A second click replaces the chooser still held from the first.
    const auto* first = rig.content->fileChooser.get();
    rig.paint();
    editor_testing::click (*rig.content, filePill.getCentre());
    EXPECT_EQ (rig.choosers.size(), 2u);
    // The first chooser is no longer the one held after the second click.
    EXPECT_NE (rig.content->fileChooser.get(), first);
    EXPECT_EQ (rig.undoCount(), 0);
}

TEST (ChopSettings, GridClicksRecomputeALoadedFilesChops)
{
    // Bursts on frame edges, far enough apart to count as separate hits.
    const std::vector<int> bursts = { 2560, 11520, 23040, 30720, 44800, 56320, 70400, 81920 };
    // The file is deleted when the TemporaryFile goes out of scope at the end of the test.
    juce::TemporaryFile temp (".wav");
    PanelRig rig;
    // Two seconds at 48 kHz, with the last burst at 81920 well inside.
    ASSERT_TRUE (rig.processor->loadFile (writeBurstFile (temp.getFile(), bursts, 96000)));
    const auto grid = fileChops (*rig.processor);
    // Right after the load, the stored chops equal a fresh cut.
    ASSERT_TRUE (sameCut (grid, expectedChops (*rig.processor)));

    // The host's tempo moves: only a real grid change cuts the file again.
    rig.processor->hostBpm.store (93.0f);
    // A fresh cut now differs while the stored chops stay as they were, so only a click that
    // re-cuts can make them match again.
    ASSERT_FALSE (sameCut (grid, expectedChops (*rig.processor)));
    rig.paint();
    editor_testing::click (*rig.content, gridPill (1).getCentre()); // already 1/16
    EXPECT_TRUE (sameCut (fileChops (*rig.processor), grid));
    EXPECT_EQ (rig.undoCount(), 1); // the load; the click changed nothing

    rig.paint();
    editor_testing::click (*rig.content, transientPill.getCentre());
    // The transient pill selects division 6, cutting at onsets instead of on the beat grid.
    EXPECT_EQ (rig.model().division, 6);
    const auto cut = fileChops (*rig.processor);
    EXPECT_TRUE (sameCut (cut, expectedChops (*rig.processor)));
    EXPECT_FALSE (sameCut (cut, grid));
    // The file's start opens the first chop; each burst is found one frame before the
    // frame where its level rises.
    EXPECT_EQ (cut.starts[0], 0);
    // Burst k opens chop k + 1, so the burst at 2560 starts chop 1 at 2304.
    for (size_t k = 0; k < bursts.size(); ++k)
        EXPECT_EQ (cut.starts[k + 1], bursts[k] - 256) << k;

    rig.paint();
    editor_testing::click (*rig.content, stepPill (1).getCentre());
    // The cut has the file start plus eight onsets, nine in all, but choosing 8 steps gives 8
    // chops, and the re-cut still equals a fresh cut.
    EXPECT_EQ (fileChops (*rig.processor).numChops, 8);
    EXPECT_TRUE (sameCut (fileChops (*rig.processor), expectedChops (*rig.processor)));
}
