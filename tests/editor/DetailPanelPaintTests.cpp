// The right panel as drawn: its texts, lit states, tuning hint and chop waveform through
// the recording renderer.
#include "DetailPanelTestSupport.h"
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using editor_testing::subPathBounds;
using namespace editor_testing::detail_panel;

TEST (DetailPanel, Texts)
{
    struct Case
    {
        const char* name;
        Change setup;
        Rect area;
        juce::String text;
    };
    // Step and pad numbers are shown one-based in two digits: selectedStep 11 gives "PASO12", pads
    // (15) gives "PAD16". The chip joins reverse and stutter, and the selector shows chop + 1, so
    // chop 12 reads 13. In pad mode the last button reads "Resetpad" instead of "Bloquear". Roots
    // wrap: -1 names Si, 8 names Sol#.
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
              m.autoKey = false;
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
        // An empty setup leaves the default model: step 1 selected, no chip, chop 0, key La menor.
        rig.processor->applyEdit (c.setup, false);
        EXPECT_EQ (rig.paint().renderer->textIn (c.area), c.text);
    }
}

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
        // The detected key is stored before autoKey is set, so each case checks which of the two
        // keys the switch names.
        rig.processor->storeDetectedKey (c.root, c.minor);
        rig.processor->applyEdit ([&c] (pl::Model& m) { m.autoKey = c.autoKey; }, false);
        EXPECT_EQ (rig.paint().renderer->textIn (keySwitch), utf8 ("\xe2\x99\xaa") + c.text);
    }
}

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
    // The two literals split at the closing quote and are joined by the compiler into one string.
    const auto inTune = utf8 ("Estechopyaest\xc3\xa1"
                              "entono(onotienenota)");
    // The in-tune text appears only for small offsets: 0.005 counts as in tune, while -0.011
    // already shows a movement, rounded to -0.01. The slot follows the chop the step plays, with
    // chop 40 read from slot 15.
    const Case cases[] {
        { "small", {}, 0, 0.005f, inTune },
        { "negative", {}, 0, -0.37f, "Estechopsemueve-0.37st" },
        { "positive", {}, 0, 1.5f, "Estechopsemueve+1.50st" },
        { "just over", {}, 0, -0.011f, "Estechopsemueve-0.01st" },
        // The step's chop picks the slot, not the step's index.
        { "step's chop",
          [] (pl::Model& m)
          {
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
        // Every other slot holds 9.0, so reading the wrong one would show +9.00st instead of the
        // expected text.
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

TEST (DetailPanel, LitButtonsFollowTheRecord)
{
    struct Case
    {
        const char* name;
        Change setup;
        int lit;
    }; // lit: the one button drawn lit, -1 none
    // Indices follow the button order, reverse 0 through lock 5. In the pad case the lock is set
    // on the pad record, yet slot 5 there is the reset button, which is never lit.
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
                    m.pads[1].lock = true;
                    m.tune = false;
                }),
          -1 },
    };
    // Reverse lights cyan, lock orange and the four between red.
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
        // The key switch's last glyph is white only while tuning is on.
        EXPECT_EQ (tuneGlyphs.back().colour(), rig.model().tune ? plui::textWhite : plui::textDim);
    }
}

TEST (DetailPanel, ChopWaveformShowsTheChopsSpan)
{
    // Sixteen equal chops; only chop 2 has sound, rising across its span.
    std::vector<float> peaks (700, 0.0f);
    // With 700 columns and 16 equal chops, chop 2 spans 700·2/16 = 87.5 to 700·3/16 = 131.25, so
    // columns 87 to 131 rise from 0.1 to 1.1 and everything else stays at zero.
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
    // Reverse switches the bars to cyan, while mute leaves them red. Pad 3 (index 2) plays chop 2
    // even though its record names chop 9.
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
        rig.content->peaks = peaks;
        rig.content->chopMarkers = markers;
        rig.content->chopCount = 16;
        const auto r = rig.paint();

        const editor_testing::FillRecord* bars = nullptr;
        // Keeps the last opaque, non-gradient path fill inside the well in the case's colour,
        // taken to be the waveform bars.
        for (const auto& f : r.fills())
            if (f.kind == editor_testing::FillRecord::Kind::path && waveArea.contains (f.bounds) && ! f.isGradient()
                && f.colour().isOpaque() && f.colour() == c.colour)
                bars = &f;
        ASSERT_NE (bars, nullptr);
        const auto columns = subPathBounds (bars->path);
        ASSERT_GE (columns.size(), 8u);
        const float first = columns.front().getHeight(), last = columns.back().getHeight();
        if (! c.loud)
        {
            // A silent chop still draws each column 1.5 units tall.
            EXPECT_FLOAT_EQ (first, 1.5f);
            EXPECT_FLOAT_EQ (last, 1.5f);
            continue;
        }
        EXPECT_GT (std::max (first, last), 30.0f);
        // The bars rise left to right across chop 2, and falling means the span is drawn reversed.
        EXPECT_EQ (first < last, ! c.reversed);
    }

    // Without an overview the well stays empty.
    PanelRig rig;
    const auto r = rig.paint();
    for (const auto& f : r.fills())
        EXPECT_FALSE (waveArea.contains (f.bounds) && f.colour() == plui::accentRed);
}
