// The popup menus' contents: what each builder puts in (texts, ids, ticks, enabled,
// sub-menus, the section header).
#include "MenuTestSupport.h"
#include "PanelRig.h"
#include "model/Generator.h"

#include <gtest/gtest.h>

#include <tuple>

using editor_testing::PanelRig;
using namespace editor_testing::menus;

// The product name in the last item depends on whether the panel is built for the standalone app.
TEST (Menus, MainMenuNamesTheRunningProduct)
{
    for (bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        PanelRig rig (standalone);
        // As the expected strings show, dump writes '>' for a sub-menu with its items in braces,
        // the item id before each text, '---' for a separator and '[x]' for a tick; window sizes
        // use ids of 100 plus the percentage.
        EXPECT_EQ (dump (rig.content->buildMainMenu()),
                   utf8 ("> Tamaño de la ventana {160 60 %|170 70 %|185 85 %|200 100 %|215 115 %|230 130 %}"
                         "|2 Generar las 4 variaciones|3 Abrir carpeta de exportación|---|4 ")
                       + (standalone ? "PLIMO Sampler" : "PLIMO") + utf8 (" 1.0.0 · VANTE-WORKS (off)"));
    }
}

TEST (Menus, KeyMenuTicksOnlyTheAutomaticKey)
{
    // numbered counts ids up from the given base, so minor keys take 100 to 111 and major keys 200
    // to 211, with root k at base plus k.
    const auto minor = numbered (100, 12, [] (int k) { return juce::String (solfege[k]) + " menor"; });
    const auto major = numbered (200, 12, [] (int k) { return juce::String (solfege[k]) + " mayor"; });
    // Checks the helper's own format before it is used in the expectation.
    EXPECT_TRUE (minor.startsWith ("100 Do menor|101 Do# menor|")) << minor;
    for (bool autoKey : { true, false })
    {
        SCOPED_TRACE (autoKey);
        PanelRig rig;
        // La menor is the stored key either way; the sub-menus never tick it.
        setModel (rig,
                  [autoKey] (pl::Model& m)
                  {
                      // Only this flag changes between the two runs, so the one difference in the
                      // dump is the tick on item 1.
                      m.autoKey = autoKey;
                      m.keyRoot = 9;
                      m.keyMinor = true;
                  });
        EXPECT_EQ (dump (rig.content->buildKeyMenu()), utf8 ("1 Automática (detecta la tonalidad)")
                                                           + (autoKey ? " [x]" : "") + "|> Menor {" + minor
                                                           + "}|> Mayor {" + major + "}");
    }
}

TEST (Menus, StyleMenuTicksTheModelsStyle)
{
    const char* names[] = { "Reggaetón", "Trap", "Drill", "Dembow", "Afro", "R&B", "House", "Pop" };
    // 99 and -1 are out-of-range styles, passed unchanged to numbered as the ticked index; style k
    // is item k + 1.
    for (int style : { 0, 1, 7, 99, -1 })
    {
        SCOPED_TRACE (style);
        PanelRig rig;
        setModel (rig, [style] (pl::Model& m) { m.style = style; });
        EXPECT_EQ (dump (rig.content->buildStyleMenu()), numbered (
                                                             1, 8, [&names] (int k) { return utf8 (names[k]); }, style)
                                                             + "|---|100 Elegir y GENERAR (off)");
    }
}

TEST (Menus, PresetMenuTicksOnlyAnExactFactoryName)
{
    struct Case
    {
        const char* name;
        // The ticked index handed to numbered; -1 leaves every item unticked.
        int ticked;
    };
    // Only an exact name ticks: a name in different case and names outside the factory list tick
    // nothing.
    const Case cases[] { { "Perreo Stutter 01", 1 },
                         { "Vocal Chops Lentos", 11 },
                         { "Init", -1 },
                         { "Trap #47", -1 },
                         { "trap rolls", -1 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { m.presetName = c.name; });
        const auto names = numbered (
            1, 12, [] (int k) { return juce::String::fromUTF8 (factoryPresets()[(size_t) k].name); }, c.ticked);
        // The menu opens with the section header, which dump writes as '##'.
        EXPECT_EQ (dump (rig.content->buildPresetMenu()), "## PRESETS DE FABRICA|" + names);
    }
}

TEST (Menus, StepMenuShowsTheStepOfTheCurrentBank)
{
    struct Case
    {
        int numSteps, bank, step, chop;
        bool reverse, mute, lock;
    };
    const Case cases[] {
        { 16, 0, 0, 3, false, false, false },
        { 16, 2, 5, 15, true, false, true },
        { 8, 3, 7, 9, false, true, false }, // chop 10 is not offered with 8 steps: nothing ticked
        { 8, 7, 1, 0, true, true, true },   // the bank index is clamped to D
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      // Step count and bank are set together; the step is then written into the
                      // clamped bank, the one the menu must show.
                      std::tie (m.numSteps, m.currentBank) = std::tuple (c.numSteps, c.bank);
                      // Bank 7 would index past the four banks, so clamping here matches the bank
                      // the menu reads.
                      auto& s = m.banks[(size_t) juce::jlimit (0, 3, c.bank)][(size_t) c.step];
                      std::tie (s.chop, s.reverse, s.mute, s.lock) = std::tuple (c.chop, c.reverse, c.mute, c.lock);
                  });
        const auto tick = [] (bool on) { return juce::String (on ? " [x]" : ""); };
        // Chop items use ids from 100 and show k + 1, so chop 3 is 'Chop 4' with id 103, and there
        // are as many chops as steps; chop 9 would be 'Chop 10', past an 8-step list.
        const auto chops = numbered (
            100, c.numSteps, [] (int k) { return "Chop " + juce::String (k + 1); }, c.chop);
        // Ids 1 to 3 carry the step's reverse, mute and lock ticks; id 4, clear, never has a tick.
        EXPECT_EQ (dump (rig.content->buildStepMenu (c.step)),
                   "> Que chop suena {" + chops + "}|1 Reversa" + tick (c.reverse) + "|2 Mute" + tick (c.mute)
                       + "|3 Bloquear (GENERAR no lo cambia)" + tick (c.lock) + "|4 Limpiar este paso");
    }
}
