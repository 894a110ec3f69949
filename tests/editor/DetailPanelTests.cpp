// The right panel: presses on its zones change the selected record with one undo entry and
// one snapshot each; its texts, lit states and chop waveform through the recording renderer.
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using editor_testing::subPathBounds;

namespace
{
using Rect = juce::Rectangle<float>;
using Change = std::function<void (pl::Model&)>;

// Reads the bytes as UTF-8, so expectations with non-ASCII characters compare equal to what the
// panel draws.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Buttons form a two-column grid: b % 2 picks the column (118 apart) and b / 2 the row (40 apart).
// For example, b = 5 gives x 1288, y 334, size 112 by 34.
Rect buttonArea (int b)
{
    return { 1170.0f + 118.0f * (float) (b % 2), 254.0f + 40.0f * (float) (b / 2), 112.0f, 34.0f };
}

// Design-coordinate rectangles from which the tests read drawn text, glyphs and fills.
const Rect titleArea { 1182, 108, 130, 14 }, chipArea { 1316, 106, 84, 18 }, selectorWell { 1290, 212, 110, 32 },
    keySwitch { 1170, 610, 230, 34 }, hintArea { 1170, 648, 230, 14 }, waveArea { 1182, 140, 206, 54 };
// previous falls in the 1290 to 1330 zone and next in the 1360 to 1400 zone, both inside
// selectorWell.
const juce::Point<float> previous { 1300, 228 }, next { 1390, 228 };

// The model set up without an undo entry, then one paint to register the zones.
void setUp (PanelRig& rig, const Change& change)
{
    // Passing false keeps the setup out of the undo history, so tests count only their own
    // entries. The paint registers the zones that presses are matched against.
    rig.processor->applyEdit (change, false);
    rig.paint();
}

// Switches to pads mode and selects the pad by zero-based index, then runs the optional extra
// edit, so that edit sees the pads-mode model.
Change pads (int pad, Change more = {})
{
    return [pad, more] (pl::Model& m)
    {
        m.mode = PlayMode::pads;
        m.selectedPad = pad;
        if (more)
            more (m);
    };
}

// There is no bounds check: bank and index must lie inside the model's arrays.
pl::Step& step (pl::Model& m, int bank, int index)
{
    return m.banks[(size_t) bank][(size_t) index];
}
} // namespace

// Same cases and checks as the press test file: one edit, one undo entry and one generation per
// press, and undo restores the whole model.
TEST (DetailPanel, PressesEditTheSelectedRecordWithOneUndoEach)
{
    struct Case
    {
        const char* name;
        Change setup;
        juce::Point<float> at;
        Change expected; // applied to the model as it was before the press
    };
    const Case cases[] {
        { "reverse on", [] (pl::Model& m) { m.selectedStep = 3; }, buttonArea (0).getCentre(),
          [] (pl::Model& m) { step (m, 0, 3).reverse = true; } },
        { "reverse off in bank 3",
          [] (pl::Model& m)
          {
              // The third bank is current, so only banks[2][5] may change.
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
              // Next from the last of eight chops wraps to 0.
              m.numSteps = 8;
              m.selectedStep = 7;
              step (m, 0, 7).chop = 7;
          },
          next, [] (pl::Model& m) { step (m, 0, 7).chop = 0; } },
        { "previous chop wraps 0 to 7",
          [] (pl::Model& m)
          {
              // Previous from chop 0 wraps to 7 with numSteps 8.
              m.numSteps = 8;
              step (m, 0, 0).chop = 0;
          },
          previous, [] (pl::Model& m) { step (m, 0, 0).chop = 7; } },
        { "chop 12 of 8 forward",
          [] (pl::Model& m)
          {
              // 12 mod 8 = 4, so forward gives 5 and back gives 3.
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
                    // Every field is set away from the default so the reset has something to
                    // clear.
                    auto& p = m.pads[4];
                    p = { 9, true, true, true, true, true, 4, 7.0f, 0.3f, -6.0f, 0.5f };
                }),
          buttonArea (5).getCentre(),
          [] (pl::Model& m)
          {
              // The reset leaves a default record except for chop 4, pad 5's zero-based index.
              m.pads[4] = pl::Step {};
              m.pads[4].chop = 4;
          } },
        { "pad key tuning", pads (2), keySwitch.getCentre(), [] (pl::Model& m) { m.tune = false; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        // A single paint registers the zones, and no undo entry is added.
        setUp (rig, c.setup);
        const auto before = rig.model();
        auto expected = before;
        c.expected (expected);
        const int undo = rig.undoCount(), generation = rig.generation();

        editor_testing::press (*rig.content, c.at);

        const auto after = rig.model();
        EXPECT_TRUE (after == expected);
        // Exactly one entry per press; a second entry would fail here.
        EXPECT_EQ (rig.undoCount(), undo + 1);
        EXPECT_EQ (rig.generation(), generation + 1);
        EXPECT_FALSE (rig.repaints.empty());

        // The entry holds the model as it was: undo brings it back whole.
        rig.processor->undo();
        // The undo entry holds the full model from before the press.
        EXPECT_TRUE (rig.model() == before);
    }
}

// Points on zone edges, between zones, on the tuning hint, and on chop zones in pads mode (where
// those zones are not registered) must leave the model, undo count and generation unchanged.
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
        // Nothing may change, not even a field the press did not target.
        EXPECT_TRUE (rig.model() == before);
        EXPECT_EQ (rig.undoCount(), 0);
        EXPECT_EQ (rig.generation(), generation);
    }
}

// Pressing stutter four times runs 2, 4, 8 and then 1. The label and chip show the count, and the
// label's first glyph is white only above 1.
TEST (DetailPanel, StutterCyclesThroughItsCounts)
{
    PanelRig rig;
    setUp (rig, {});
    const char* const labels[] { "Stutterx2", "Stutterx4", "Stutterx8", "Stutter" };
    const char* const chips[] { "x2", "x4", "x8", "" };
    const int counts[] { 2, 4, 8, 1 };
    // The default count of 1 shows a label with no count.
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

// Each case paints once and reads the text drawn inside one area. The expected strings run words
// together, which is how textIn returns them.
TEST (DetailPanel, Texts)
{
    struct Case
    {
        const char* name;
        Change setup;
        Rect area;
        juce::String text;
    };
    // Titles are one-based with two digits: selectedStep 11 shows 12 and pad index 15 shows 16.
    // The selector shows chop 12 as 13.
    const Case cases[] {
        { "first step", {}, titleArea, "PASO01" },
        { "step 12", [] (pl::Model& m) { m.selectedStep = 11; }, titleArea, "PASO12" },
        { "pad 16", pads (15), titleArea, "PAD16" },
        { "no chip", {}, chipArea, "" },
        { "stutter chip", [] (pl::Model& m) { step (m, 0, 0).stutter = 2; }, chipArea, "x2" },
        { "reverse chip", [] (pl::Model& m) { step (m, 0, 0).reverse = true; }, chipArea, utf8 ("\xe2\x97\x84REV") },
        { "both chip",
          pads (3,
                [] (pl::Model& m)
                {
                    // Reverse and stutter share one chip, with the reverse text first and the
                    // count after.
                    m.pads[3].reverse = true;
                    m.pads[3].stutter = 4;
                }),
          chipArea, utf8 ("\xe2\x97\x84REV\xc2\xb7x4") },
        { "selector", [] (pl::Model& m) { step (m, 0, 0).chop = 12; }, selectorWell,
          utf8 ("\xe2\x97\x82"
                "13\xe2\x96\xb8") },
        { "selector first",
          {},
          selectorWell,
          utf8 ("\xe2\x97\x82"
                "01\xe2\x96\xb8") },
        { "selector label", {}, { 1170, 212, 120, 32 }, "SUENAELCHOP" },
        { "pads hint", pads (0), { 1170, 212, 230, 32 }, "Tocalateclaohazclicenelpad" },
        { "buttons", {}, { 1170, 254, 230, 114 }, "ReversaStutterTapestopGateMuteBloquear" },
        { "pads buttons", pads (6), { 1170, 254, 230, 114 }, "ReversaStutterTapestopGateMuteResetpad" },
        { "stutter count", [] (pl::Model& m) { step (m, 0, 0).stutter = 4; }, buttonArea (1), "Stutterx4" },
        { "default key",
          {},
          keySwitch,
          utf8 ("\xe2\x99\xaa"
                "AfinaraLamenor") },
        { "chosen key",
          [] (pl::Model& m)
          {
              // With autoKey off, the key switch names the model's own root and mode.
              m.autoKey = false;
              // keyRoot counts semitones from Do, so 2 names Re.
              m.keyRoot = 2;
              m.keyMinor = false;
          },
          keySwitch,
          utf8 ("\xe2\x99\xaa"
                "AfinaraRemayor") },
        { "chosen key below C",
          [] (pl::Model& m)
          {
              m.autoKey = false;
              // A root of -1 is expected to name Si, the same note as 11, so negative roots wrap
              // round the octave.
              m.keyRoot = -1;
              m.keyMinor = true;
          },
          keySwitch,
          utf8 ("\xe2\x99\xaa"
                "AfinaraSimenor") },
        { "chosen sharp",
          [] (pl::Model& m)
          {
              m.autoKey = false;
              // Root 8 is expected to be spelt with a sharp, as Sol#.
              m.keyRoot = 8;
              m.keyMinor = true;
          },
          keySwitch,
          utf8 ("\xe2\x99\xaa"
                "AfinaraSol#menor") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        // setUp is not used because only painted text is checked and no press needs zones.
        rig.processor->applyEdit (c.setup, false);
        EXPECT_EQ (rig.paint().renderer->textIn (c.area), c.text);
    }
}

// The switch names the detected key only while autoKey is on. Otherwise it shows the model's own
// key, which by default is La menor, whatever was detected.
TEST (DetailPanel, KeySwitchFollowsTheDetectedKeyOnlyWithAutoKey)
{
    struct Case
    {
        bool autoKey;
        int root;
        bool minor;
        const char* text;
    };
    const Case cases[] {
        { true, -1, false, "AfinaraSimayor" }, // a root below C still names a note
        { true, 0, false, "AfinaraDomayor" },
        { true, 6, true, "AfinaraFa#menor" },
        { false, 6, true, "AfinaraLamenor" }, // the model's own key (the default)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        PanelRig rig;
        // The detected key is stored first, and the following paint reads both it and autoKey.
        rig.processor->storeDetectedKey (c.root, c.minor);
        rig.processor->applyEdit ([&c] (pl::Model& m) { m.autoKey = c.autoKey; }, false);
        EXPECT_EQ (rig.paint().renderer->textIn (keySwitch), utf8 ("\xe2\x99\xaa") + c.text);
    }
}

// Each case checks the hint text for one slot of displayTuning, along with its grey colour and
// 9-unit glyph height.
TEST (DetailPanel, TuningHintShowsTheChopsTuning)
{
    struct Case
    {
        const char* name;
        Change setup;
        int slot;
        float tuning;
        juce::String text;
    };
    const auto inTune = utf8 ("Estechopyaest\xc3\xa1"
                              "entono(onotienenota)");
    // 0.005 reads as in tune, while -0.011 shows as -0.01, so the in-tune limit lies between those
    // magnitudes. Values print signed with two decimals. Chop 40 is expected to read slot 15.
    const Case cases[] {
        { "small", {}, 0, 0.005f, inTune },
        { "negative", {}, 0, -0.37f, "Estechopsemueve-0.37st" },
        { "positive", {}, 0, 1.5f, "Estechopsemueve+1.50st" },
        { "just over", {}, 0, -0.011f, "Estechopsemueve-0.01st" },
        // The step's chop picks the slot, not the step's index.
        { "step's chop",
          [] (pl::Model& m)
          {
              // Step 2 plays chop 5, so slot 5 is read, not slot 2.
              m.selectedStep = 2;
              step (m, 0, 2).chop = 5;
          },
          5, 2.25f, "Estechopsemueve+2.25st" },
        { "chop past 15", [] (pl::Model& m) { step (m, 0, 0).chop = 40; }, 15, -1.0f, "Estechopsemueve-1.00st" },
        { "pad", pads (7), 7, 0.4f, "Estechopsemueve+0.40st" },
        // Shown unscaled whether tuning is on or not.
        { "tuning off", [] (pl::Model& m) { m.tune = false; }, 0, 0.75f, "Estechopsemueve+0.75st" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        rig.processor->applyEdit (c.setup, false);
        // Every slot is set to 9.0 first, so a hint read from the wrong slot would show +9.00st
        // instead of the case's value.
        for (auto& t : rig.processor->displayTuning)
            t.store (9.0f);
        rig.processor->displayTuning[c.slot].store (c.tuning);
        const auto r = rig.paint();
        EXPECT_EQ (r.renderer->textIn (hintArea), c.text);
        const auto glyphs = r.renderer->glyphsIn (hintArea);
        ASSERT_FALSE (glyphs.empty());
        EXPECT_EQ (glyphs[0].colour(), plui::textGrey);
        EXPECT_FLOAT_EQ (glyphs[0].height, 9.0f);
    }
}

// At most one of the six buttons is lit per case. For each button the test checks the first
// glyph's colour and height, and one LED pixel 13 units in from the left edge at mid-height.
TEST (DetailPanel, LitButtonsFollowTheRecord)
{
    struct Case
    {
        const char* name;
        Change setup;
        int lit;
    }; // lit: the one button drawn lit, -1 none
    const Case cases[] {
        { "plain", {}, -1 },
        { "reverse", [] (pl::Model& m) { step (m, 0, 0).reverse = true; }, 0 },
        { "stutter", [] (pl::Model& m) { step (m, 0, 0).stutter = 2; }, 1 },
        { "tape stop", [] (pl::Model& m) { step (m, 0, 0).tapeStop = true; }, 2 },
        { "gate", [] (pl::Model& m) { step (m, 0, 0).gate = true; }, 3 },
        { "mute", [] (pl::Model& m) { step (m, 0, 0).mute = true; }, 4 },
        { "lock", [] (pl::Model& m) { step (m, 0, 0).lock = true; }, 5 },
        { "reset pad never lit; tuning off",
          pads (1,
                [] (pl::Model& m)
                {
                    // In pads mode button 5 is Reset pad, so the pad's lock does not light it.
                    // Setting tune to false dims the key switch.
                    m.pads[1].lock = true;
                    m.tune = false;
                }),
          -1 },
    };
    // LED colours by button index: 0 is cyan, 1 to 4 are red, and 5 is orange.
    const juce::Colour accents[] { plui::accentCyan, plui::accentRed, plui::accentRed,
                                   plui::accentRed,  plui::accentRed, plui::accentOrange };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        rig.processor->applyEdit (c.setup, false);
        const auto r = rig.paint();
        for (int b = 0; b < 6; ++b)
        {
            SCOPED_TRACE (b);
            const auto glyphs = r.renderer->glyphsIn (buttonArea (b));
            ASSERT_FALSE (glyphs.empty());
            EXPECT_EQ (glyphs[0].colour(), b == c.lit ? plui::textWhite : plui::textDim);
            EXPECT_FLOAT_EQ (glyphs[0].height, 11.0f);
            // The LED: lit in the button's accent, else off.
            const auto led =
                editor_testing::pixelAt (r.image, (int) buttonArea (b).getX() + 13, (int) buttonArea (b).getCentreY());
            EXPECT_EQ (led, b == c.lit ? accents[b] : plui::ledOff);
        }
        const auto tuneGlyphs = r.renderer->glyphsIn (keySwitch);
        ASSERT_FALSE (tuneGlyphs.empty());
        // The key switch's last glyph is white while tune is on and dim while it is off.
        EXPECT_EQ (tuneGlyphs.back().colour(), rig.model().tune ? plui::textWhite : plui::textDim);
    }
}

TEST (DetailPanel, ChopWaveformShowsTheChopsSpan)
{
    // Sixteen equal chops; only chop 2 has sound, rising across its span.
    std::vector<float> peaks (700, 0.0f);
    // With markers at j/16 over 700 peaks, chop 2 spans 2/16 to 3/16 of them, that is 87.5 to
    // 131.25. Peaks 87 to 131 rise from 0.1 to 1.1 and all the others are 0.
    for (int k = 87; k <= 131; ++k)
        peaks[(size_t) k] = 0.1f + (float) (k - 87) / 44.0f;
    std::vector<float> markers;
    for (int j = 0; j < 16; ++j)
        markers.push_back ((float) j / 16.0f);

    struct Case
    {
        const char* name;
        Change setup;
        bool loud;
        bool reversed;
        juce::Colour colour;
    };
    // Muting keeps the red bars and reversing draws them cyan. A pad plays the chop of its own
    // index, so pad index 2 draws chop 2 even with chop 9 in its record.
    const Case cases[] {
        { "chop 2", [] (pl::Model& m) { step (m, 0, 0).chop = 2; }, true, false, plui::accentRed },
        { "chop 2 muted keeps its colour",
          [] (pl::Model& m)
          {
              step (m, 0, 0).chop = 2;
              step (m, 0, 0).mute = true;
          },
          true, false, plui::accentRed },
        { "chop 2 reversed",
          [] (pl::Model& m)
          {
              step (m, 0, 0).chop = 2;
              step (m, 0, 0).reverse = true;
          },
          true, true, plui::accentCyan },
        { "chop 0", {}, false, false, plui::accentRed },
        { "pad 3 plays chop 2 whatever its record says", pads (2, [] (pl::Model& m) { m.pads[2].chop = 9; }), true,
          false, plui::accentRed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        rig.processor->applyEdit (c.setup, false);
        // The waveform data is set on the content directly, after the edit and before the paint.
        rig.content->peaks = peaks;
        rig.content->chopMarkers = markers;
        rig.content->chopCount = 16;
        const auto r = rig.paint();

        const editor_testing::FillRecord* bars = nullptr;
        // Keeps the last opaque, non-gradient path fill inside the wave area in the case's colour;
        // those are the bars.
        for (const auto& f : r.fills())
            if (f.kind == editor_testing::FillRecord::Kind::path && waveArea.contains (f.bounds) && ! f.isGradient()
                && f.colour().isOpaque() && f.colour() == c.colour)
                bars = &f;
        ASSERT_NE (bars, nullptr);
        // Each sub-path's bounds is one bar column.
        const auto columns = subPathBounds (bars->path);
        ASSERT_GE (columns.size(), 8u);
        const float first = columns.front().getHeight(), last = columns.back().getHeight();
        // Chop 0 covers only zero peaks, so both end columns are expected at the 1.5 minimum
        // height.
        if (! c.loud)
        {
            EXPECT_FLOAT_EQ (first, 1.5f);
            EXPECT_FLOAT_EQ (last, 1.5f);
            continue;
        }
        // Sound rises across chop 2, so the first column is shorter than the last unless the chop
        // is reversed, which flips the order.
        EXPECT_GT (std::max (first, last), 30.0f);
        EXPECT_EQ (first < last, ! c.reversed);
    }

    // Without an overview the well stays empty.
    PanelRig rig;
    // A fresh rig has no peaks set, so no red fill may land in the wave area.
    const auto r = rig.paint();
    for (const auto& f : r.fills())
        EXPECT_FALSE (waveArea.contains (f.bounds) && f.colour() == plui::accentRed);
}

// The detail panel's zones come last: nine in sequencer mode, and seven in pads mode without the
// chop zones.
TEST (DetailPanel, ZonesInRegistrationOrder)
{
    // The detail panel's zones are the last the paint registers (the bottom panel adds none).
    std::vector<Rect> sequencer { { 1290, 212, 40, 32 }, { 1360, 212, 40, 32 } };
    for (int b = 0; b < 6; ++b)
        sequencer.push_back (buttonArea (b));
    sequencer.push_back (keySwitch);
    const std::vector<Rect> padsOnly (sequencer.begin() + 2, sequencer.end());

    for (const bool padsMode : { false, true })
    {
        SCOPED_TRACE (padsMode ? "pads" : "sequencer");
        PanelRig rig;
        setUp (rig, padsMode ? pads (0) : Change {});
        const auto& expected = padsMode ? padsOnly : sequencer;
        const auto& zones = rig.content->hitZones;
        ASSERT_GE (zones.size(), expected.size());
        // The expected list is matched against the end of hitZones, whatever other panels
        // registered before it.
        const size_t first = zones.size() - expected.size();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (zones[first + i].area, expected[i]) << i;
        // The zone just before the tail must not be the next-chop zone.
        if (padsMode && first > 0)
            EXPECT_NE (zones[first - 1].area, sequencer[1]);
    }
}
