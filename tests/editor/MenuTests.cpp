// The popup menus: what each builder puts in (texts, ids, ticks, enabled, sub-menus, the
// section header), where they are anchored, what each result does to the model, the undo
// list and the window, and one real menu window of the panel opened under Xvfb.
#include "Generator.h"
#include "MessagePump.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "PlimoEditor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <typeinfo>

using editor_testing::PanelRig;

namespace
{
// Reads the bytes as UTF-8, so expected texts with accented letters compare equal to the menu
// texts.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

void setModel (PanelRig& rig, std::function<void (pl::Model&)> change)
{
    // The tests below expect edits made here to leave the undo count at zero, so only the menu
    // results under test add entries.
    rig.processor->applyEdit (std::move (change), false);
}

// One level of a menu as text, one row per "|": "id text", then " [x]" when ticked and
// " (off)" when disabled; "> text {rows}" for a sub-menu without an id, "---" for a
// separator, "## text" for a section header.
juce::String dump (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    // Walks one menu level in order; a sub-menu is written inside braces by a recursive call.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        // An item with id 0 is written without a number, as the sub-menus are: "> Menor {…}".
        const auto id = i.itemID != 0 ? juce::String (i.itemID) : juce::String();
        auto row = i.isSeparator          ? juce::String ("---")
                   : i.isSectionHeader    ? "## " + i.text
                   : i.subMenu != nullptr ? id + "> " + i.text + " {" + dump (*i.subMenu) + "}"
                                          : id + " " + i.text;
        // Only ordinary items are marked "(off)"; headers and separators keep their disabled state
        // unmarked.
        row << (i.isTicked ? " [x]" : "") << (! i.isEnabled && ! i.isSectionHeader && ! i.isSeparator ? " (off)" : "");
        rows.add (row);
    }
    return rows.joinIntoString ("|");
}

// Rows "first + k" for k = 0 .. count - 1, named by the function, ticked at k == ticked.
juce::String numbered (int first, int count, std::function<juce::String (int)> name, int ticked = -1)
{
    juce::StringArray rows;
    // For example numbered (100, 2, name) with names Do and Do# gives "100 Do menor|101 Do#
    // menor"; the default -1 never equals any k, so nothing is ticked.
    for (int k = 0; k < count; ++k)
        rows.add (juce::String (first + k) + " " + name (k) + (k == ticked ? " [x]" : ""));
    return rows.joinIntoString ("|");
}

// Indexed by key root 0 to 11, so root 9 is "La" and id 109 is "La menor".
const char* const solfege[] = { "Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si" };

void setDensity (PanelRig& rig, float value)
{
    auto* p = rig.processor->parameters.getParameter (paramid::density);
    // The plain density is converted to the parameter's 0 to 1 range before it is set.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float density (PanelRig& rig)
{
    // Reads the parameter's plain value as the processor sees it.
    return rig.processor->parameters.getRawParameterValue (paramid::density)->load();
}

// Each test that opens a window leaves the shared window-scale file as it found none.
struct NoWindowFile
{
    // Deleting before and after means a size left by an earlier test never decides the window
    // scale, and none is left behind.
    NoWindowFile() { PlimoEditor::windowSizeFile().deleteFile(); }
    ~NoWindowFile() { PlimoEditor::windowSizeFile().deleteFile(); }
};

juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}
} // namespace

//============================================================================== contents
TEST (Menus, MainMenuNamesTheRunningProduct)
{
    // Only the product name in the last, disabled row depends on whether the rig runs standalone.
    for (bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        PanelRig rig (standalone);
        // The size sub-menu's ids run from 160 to 230 and each label is the id minus 100, as a
        // percentage.
        EXPECT_EQ (dump (rig.content->buildMainMenu()),
                   utf8 ("> Tamaño de la ventana {160 60 %|170 70 %|185 85 %|200 100 %|215 115 %|230 130 %}"
                         "|2 Generar las 4 variaciones|3 Abrir carpeta de exportación|---|4 ")
                       + (standalone ? "PLIMO Sampler" : "PLIMO") + utf8 (" 1.0.0 · VANTE-WORKS (off)"));
    }
}

TEST (Menus, KeyMenuTicksOnlyTheAutomaticKey)
{
    // Minor keys take ids 100 to 111 and major keys 200 to 211, one per root.
    const auto minor = numbered (100, 12, [] (int k) { return juce::String (solfege[k]) + " menor"; });
    const auto major = numbered (200, 12, [] (int k) { return juce::String (solfege[k]) + " mayor"; });
    EXPECT_TRUE (minor.startsWith ("100 Do menor|101 Do# menor|")) << minor;
    for (bool autoKey : { true, false })
    {
        SCOPED_TRACE (autoKey);
        PanelRig rig;
        // La menor is the stored key either way; the sub-menus never tick it.
        setModel (rig,
                  [autoKey] (pl::Model& m)
                  {
                      m.autoKey = autoKey;
                      m.keyRoot = 9;
                      m.keyMinor = true;
                  });
        // Only the automatic row is ticked, when autoKey is set; the stored key stays unticked in
        // both sub-menus.
        EXPECT_EQ (dump (rig.content->buildKeyMenu()), utf8 ("1 Automática (detecta la tonalidad)")
                                                           + (autoKey ? " [x]" : "") + "|> Menor {" + minor
                                                           + "}|> Mayor {" + major + "}");
    }
}

TEST (Menus, StyleMenuTicksTheModelsStyle)
{
    const char* names[] = { "Reggaetón", "Trap", "Drill", "Dembow", "Afro", "R&B", "House", "Pop" };
    // Style s ticks the row with id s + 1; 99 and -1 match no row, so nothing is ticked.
    for (int style : { 0, 1, 7, 99, -1 })
    {
        SCOPED_TRACE (style);
        PanelRig rig;
        setModel (rig, [style] (pl::Model& m) { m.style = style; });
        // The last row, id 100, is always disabled.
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
        int ticked;
    };
    // "Perreo Stutter 01" ticks k = 1 (id 2) and the twelfth preset ticks k = 11; names that match
    // no factory preset exactly tick nothing.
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
    // In the second case, chop 15 with 16 steps ticks "Chop 16", id 115; with 8 steps only chops 0
    // to 7 are offered.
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
                      std::tie (m.numSteps, m.currentBank) = std::tuple (c.numSteps, c.bank);
                      // The step is written into the clamped bank, which is the one the menu is
                      // expected to show.
                      auto& s = m.banks[(size_t) juce::jlimit (0, 3, c.bank)][(size_t) c.step];
                      std::tie (s.chop, s.reverse, s.mute, s.lock) = std::tuple (c.chop, c.reverse, c.mute, c.lock);
                  });
        const auto tick = [] (bool on) { return juce::String (on ? " [x]" : ""); };
        // The chop sub-menu has one row per step, ids from 100, with the step's chop ticked.
        const auto chops = numbered (
            100, c.numSteps, [] (int k) { return "Chop " + juce::String (k + 1); }, c.chop);
        EXPECT_EQ (dump (rig.content->buildStepMenu (c.step)),
                   "> Que chop suena {" + chops + "}|1 Reversa" + tick (c.reverse) + "|2 Mute" + tick (c.mute)
                       + "|3 Bloquear (GENERAR no lo cambia)" + tick (c.lock) + "|4 Limpiar este paso");
    }
}

//============================================================================== showing
TEST (Menus, ShownAtTheAnchorThroughAWrapperThatDropsDismissal)
{
    PanelRig rig;
    // The rig records the menu rather than opening one.
    rig.content->showKeyMenu ({ 1076, 25, 114, 40 });
    ASSERT_EQ (rig.menus.size(), 1u);
    EXPECT_EQ (rig.menus[0].targetScreenArea, juce::Rectangle<int> (1076, 25, 114, 40));
    // 100 + root 9 picks La menor and turns the automatic key off in one undo entry.
    rig.menus[0].result (109); // La menor
    EXPECT_FALSE (rig.model().autoKey);
    EXPECT_EQ (rig.undoCount(), 1);

    // A dismissed menu (0) reaches no handler; anything chosen does. Anchors round to whole units.
    std::vector<int> results;
    juce::PopupMenu menu;
    // The floats round to the nearest unit, 20.6 to 21 and 40.7 to 41; 0 must be dropped and 7
    // passed on.
    rig.content->showMenu (menu, { 10.4f, 20.6f, 30.2f, 40.7f }, [&results] (int id) { results.push_back (id); });
    EXPECT_EQ (rig.menus.back().targetScreenArea, juce::Rectangle<int> (10, 21, 30, 41));
    rig.menus.back().result (0);
    EXPECT_TRUE (results.empty());
    rig.menus.back().result (7);
    EXPECT_EQ (results, std::vector<int> { 7 });
}

//============================================================================== results
TEST (Menus, WindowSizesResizeTheParentEditorOnly)
{
    NoWindowFile clean;
    PlimoProcessor processor;
    auto editor = std::make_unique<PlimoEditor> (processor); // opens at 0.85
    auto& content = *editor->content;

    // The anchor goes to the screen through the window's scale, with the panel as target.
    juce::PopupMenu::Options shown;
    // Replacing the seam captures the options without opening a menu.
    content.seams.showMenu = [&shown] (juce::PopupMenu&, const juce::PopupMenu::Options& o, std::function<void (int)>)
    { shown = o; };
    content.showMainMenu ({ 1244, 25, 40, 40 });
    EXPECT_EQ (shown.getTargetComponent(), &content);
    // At the opening scale the anchor (1244, 25, 40, 40) becomes about (1057.4, 21.25) to (1091.4,
    // 55.25) on screen; each corner may be up to 1.5 away.
    const auto area = shown.getTargetScreenArea().toFloat(), scaled = juce::Rectangle<float> (1244, 25, 40, 40) * 0.85f;
    EXPECT_LT (area.getTopLeft().getDistanceFrom (scaled.getTopLeft()), 1.5f) << area.toString();
    EXPECT_LT (area.getBottomRight().getDistanceFrom (scaled.getBottomRight()), 1.5f) << area.toString();

    struct Case
    {
        int id, width, height;
    };
    // Each id sets scale (id − 100) / 100 of a 1440 × 900 window: 160 gives 0.6, so 864 × 540; 230
    // gives 1.3, so 1872 × 1170.
    const Case cases[] { { 160, 864, 540 },  { 170, 1008, 630 },  { 185, 1224, 765 },
                         { 200, 1440, 900 }, { 215, 1656, 1035 }, { 230, 1872, 1170 } };
    const auto model = processor.modelCopy();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case starts from scale 1.0 with the dirty flag cleared, so the flag can only have
        // been set by the result.
        editor->setScale (1.0f);
        editor->scaleDirty = false;
        content.onMainMenuResult (c.id);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_FLOAT_EQ (editor->scale, (float) (c.id - 100) / 100.0f);
        EXPECT_TRUE (editor->scaleDirty);
    }
    // Size choices leave the model unchanged and add no undo entry.
    EXPECT_EQ (processor.modelCopy(), model);
    EXPECT_FALSE (processor.canUndo());

    // 85 % from 1.0, then closed: the scale is kept as text.
    editor->setScale (1.0f);
    // 185 sets the scale to 0.85; destroying the editor writes it to the size file as text with
    // three decimals.
    content.onMainMenuResult (185);
    editor.reset();
    EXPECT_EQ (PlimoEditor::windowSizeFile().loadFileAsString(), "0.850");

    // Without a window around the panel, a size choice does nothing at all.
    PanelRig rig;
    // The rig's panel has no editor around it, so there is no window to resize, nothing to repaint
    // and nothing to undo.
    rig.content->onMainMenuResult (185);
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
    };
    // Id 1 switches the automatic key on or off and keeps the stored root and mode; 100 + root
    // picks a minor key and 200 + root a major one; ids outside these rows change nothing.
    const Case cases[] {
        { { true, 9, true }, 109, { false, 9, true }, 1 }, // La menor turns automatic off
        { { false, 9, true }, 1, { true, 9, true }, 1 },   // and back on, keeping the stored key
        { { false, 2, false }, 1, { true, 2, false }, 1 },
        { { true, 9, true }, 100, { false, 0, true }, 1 },    // Do menor
        { { true, 9, true }, 211, { false, 11, false }, 1 },  // Si mayor
        { { false, 4, false }, 204, { false, 4, false }, 1 }, // the same key again: still one entry
        { { true, 9, true }, 150, { true, 9, true }, 0 },     // no such item
        { { true, 9, true }, 112, { true, 9, true }, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { std::tie (m.autoKey, m.keyRoot, m.keyMinor) = c.start; });
        const int generation = rig.generation();
        rig.content->onKeyMenuResult (c.id);
        const auto m = rig.model();
        EXPECT_EQ (Key (m.autoKey, m.keyRoot, m.keyMinor), c.expected);
        EXPECT_EQ (rig.undoCount(), c.undos);
        // The generation counter must grow by exactly the number of undo entries, so a choice that
        // adds no entry also starts no new generation.
        EXPECT_EQ (rig.generation() - generation, c.undos);
    }
}

TEST (Menus, FourVariationsSeedsDensitiesAndLocks)
{
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max(), minInt = std::numeric_limits<int32_t>::min();
    struct Case
    {
        int32_t seed;
        float density;
        int32_t seeds[4];
    };
    // Variation i uses seed + 101 × (i + 1), so seed 7 gives 108, 209, 310 and 411; from maxInt −
    // 200 the second step gives maxInt + 2, which wraps to minInt + 1.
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
        setDensity (rig, c.density);
        ASSERT_NEAR (density (rig), c.density, 1.0e-6f);
        setModel (rig,
                  [&c, &locked] (pl::Model& m)
                  {
                      m.seed = c.seed;
                      m.banks[2][5] = locked;
                  });
        const auto before = rig.model();

        // Id 2 rebuilds all four banks in one edit.
        rig.content->onMainMenuResult (2);
        const auto after = rig.model();
        for (int i = 0; i < 4; ++i)
        {
            // Bank i gets the density raised by 0.1 × i and capped at 1: 0.95 gives 0.95, 1, 1, 1.
            const float d = std::min ((float) i * 0.1f + density (rig), 1.0f);
            EXPECT_EQ (after.banks[(size_t) i],
                       buildStyleBank (before.style, before.numSteps, d, c.seeds[i], before.banks[(size_t) i]))
                << i;
        }
        // The model keeps the seed of the last variation.
        EXPECT_EQ (after.seed, c.seeds[3]);
        EXPECT_EQ (after.banks[2][5], locked);
        EXPECT_EQ (after.presetName, before.presetName);
        EXPECT_EQ (after.currentBank, before.currentBank);
        // All four banks change in a single undo entry, and the panel is repainted.
        EXPECT_EQ (rig.undoCount(), 1);
        EXPECT_FALSE (rig.repaints.empty());
    }
}

TEST (Menus, ExportFolderIsRevealedAndOtherIdsDoNothing)
{
    PanelRig rig;
    const auto before = rig.model();
    // Id 3 reveals the export folder, which must exist by then.
    rig.content->onMainMenuResult (3);
    ASSERT_EQ (rig.revealed.size(), 1u);
    EXPECT_EQ (rig.revealed[0], rig.processor->getExportFolder());
    EXPECT_TRUE (rig.revealed[0].isDirectory());

    // 1 is the sub-menu and 4 the disabled name row, so neither they nor unknown ids may change
    // the model, the undo list or the reveals.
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
    const Case cases[] {
        { 105, [] (pl::Step& s) { s.chop = 5; }, 1 },
        { 102, [] (pl::Step& s) { s.chop = 2; }, 1 }, // the same chop: still an entry
        { 1, [] (pl::Step& s) { s.reverse = false; }, 1 },
        { 2, [] (pl::Step& s) { s.mute = true; }, 1 },
        { 3, [] (pl::Step& s) { s.lock = false; }, 1 },
        { 4,
          [] (pl::Step& s)
          {
              // Clearing resets every field to its default and sets the chop to the step's index,
              // 6 here.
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
                      // The selected step is 3, not 6, so the result must edit the step it was
                      // given, and the model comparison shows the selection is kept.
                      m.selectedStep = 3;
                  });
        auto expected = rig.model();
        // Ids from 100 choose chop id − 100; 1 to 3 toggle reverse, mute and lock; 4 clears the
        // step.
        rig.content->onStepMenuResult (6, c.id);
        c.expect (expected.banks[1][6]);
        EXPECT_EQ (rig.model(), expected);
        EXPECT_EQ (rig.undoCount(), c.undos);
    }
}

//============================================================================== a real menu window
TEST (Menus, RealPopupOfThePanelInTheMakersLook)
{
    // Without a display there is nowhere to open a real menu window, so the test is skipped.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "a menu window needs a display (run under xvfb-run)";

    NoWindowFile clean;
    PlimoProcessor processor;
    auto editor = std::make_unique<PlimoEditor> (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The editor is put on the desktop and shown, and the loop is pumped so it is on screen before
    // a menu is anchored to it.
    editor_testing::pumpMessages (50);

    // The default seam: JUCE's own asynchronous menu.
    editor->content->showPresetMenu ({ 404, 25, 230, 40 });
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    const auto w = window->getWidth(), h = window->getHeight();
    ASSERT_GT (w, 20);
    // The menu window is painted into a recorded image that also keeps the drawn text and glyphs.
    const auto r = editor_testing::record (w, h, [&] (juce::Graphics& g) { window->paintEntireComponent (g, false); });
    const auto anchor = editor->content->localAreaToGlobal (juce::Rectangle<int> (404, 25, 230, 40));
    const auto placed = window->getScreenBounds();
    juce::PopupMenu::dismissAllActiveMenus();
    // A fixed 100 ms of pumping gives the dismissal time to close the window.
    editor_testing::pumpMessages (100);

    // The edge colour is the fill with the translucent colour laid over it; the corner and lower
    // middle must be fill, and the left and top borders edge, each within 1.
    const juce::Colour fill (0xff0b1018), edge = fill.overlaidWith (juce::Colour (0x8024c9ff));
    for (auto [x, y, colour] : { std::tuple (w - 3, h - 3, fill), std::tuple (w / 2, h - 6, fill),
                                 std::tuple (0, h / 2, edge), std::tuple (w / 2, 0, edge) })
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { x, y, 1, 1 }, colour, 1));

    // The section header in Poppins Bold: the editor's look, not JUCE's default.
    const juce::String header ("PRESETSDEFABRICA");
    // The recorded text holds no spaces, so the header is matched run together.
    ASSERT_TRUE (r.renderer->text().startsWith (header)) << r.renderer->text();
    for (int i = 0; i < header.length(); ++i)
        EXPECT_EQ (r.glyphs()[(size_t) i].typefaceName + " " + r.glyphs()[(size_t) i].typefaceStyle, "Poppins Bold");
    EXPECT_TRUE (r.renderer->text().contains ("PerreoStutter01"));

    // Placed at the preset box on screen; dismissed, it changed nothing.
    EXPECT_LT (std::abs (placed.getX() - anchor.getX()), 12);
    // The menu must lie wholly below or wholly above the anchor, with 2 pixels of slack.
    EXPECT_TRUE (placed.getY() >= anchor.getBottom() - 2 || placed.getBottom() <= anchor.getY() + 2);
    EXPECT_FALSE (processor.canUndo());
    EXPECT_EQ (openMenuWindow(), nullptr);

    // A menu still open when the window goes is closed by JUCE with 0, which runs nothing.
    editor->content->showMainMenu ({ 1244, 25, 40, 40 });
    ASSERT_NE (openMenuWindow(), nullptr);
    // Destroying the editor with its menu still open must close the menu with 0 and add no undo
    // entry.
    editor.reset();
    editor_testing::pumpMessages (300);
    EXPECT_EQ (openMenuWindow(), nullptr);
    EXPECT_FALSE (processor.canUndo());
}
