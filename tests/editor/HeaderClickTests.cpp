// Clicks on the header strip: its ten zones (edges included), the preset arrows, GENERAR,
// undo, and what its style and preset menus choose.
#include "HeaderTestSupport.h"
#include "model/Generator.h"

#include <gtest/gtest.h>

#include <tuple>

using editor_testing::PanelRig;
using namespace editor_testing::header;

namespace
{
// Decodes the stored name as UTF-8 so that accented names compare equal to the juce::String values
// that the model holds.
juce::String factoryName (int index)
{
    return juce::String::fromUTF8 (factoryPresets()[(size_t) index].name);
}

// The first item's text of a shown menu tells which menu it is.
juce::String firstItemText (const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    // A menu with no items gives the empty string.
    return it.next() ? it.getItem().text : juce::String();
}

// Collects the ids of the ticked items in menu order, so a test can tell which preset the menu
// marks as current.
std::vector<int> tickedIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);
    return ids;
}

} // namespace

TEST (Header, ZonesInOrderWithHalfOpenEdges)
{
    using Mode = PlayMode;
    // The rig's model starts on factory preset 1, so a case with an empty preset expects stutter;
    // init and reversa are the names the arrows reach from it.
    const auto init = factoryName (0), stutter = factoryName (1), reversa = factoryName (2);
    struct Case
    {
        juce::Point<float> at;
        const char* what;
        Mode mode;             // after the click
        juce::String preset;   // expected preset name, empty: unchanged
        int undos, snapshots;  // added by the click
        bool zone;             // a zone took the click (and repainted)
        Rect menuAnchor;       // the menu shown, empty: none
        const char* menuFirst; // its first item
    };
    // The points check half-open bounds: EFECTO covers x 189 up to 290, ◂ covers x 600 up to 617,
    // and ▸ starts at 617 and ends before 634, so 616.9 goes to ◂ and 617 to ▸.
    const Case cases[] {
        // The tab already selected changes nothing: published, but no undo step.
        { { 189, 28 }, "EFECTO, already selected", Mode::sequencer, {}, 0, 1, true, {}, nullptr },
        { { 289.9f, 61.9f }, "EFECTO, far corner", Mode::sequencer, {}, 0, 1, true, {}, nullptr },
        { { 291, 45 }, "between the tabs", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 292, 28 }, "SAMPLER", Mode::pads, {}, 1, 1, true, {}, nullptr },
        { { 600, 45 }, "◂", Mode::sequencer, init, 1, 1, true, {}, nullptr },
        { { 616.9f, 45 }, "◂, right edge", Mode::sequencer, init, 1, 1, true, {}, nullptr },
        { { 617, 45 }, "▸ owns x = 617", Mode::sequencer, reversa, 1, 1, true, {}, nullptr },
        { { 633.9f, 64.9f }, "▸, far corner", Mode::sequencer, reversa, 1, 1, true, {}, nullptr },
        { { 634, 45 }, "right of the arrows", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 404, 25 }, "preset box", Mode::sequencer, {}, 0, 0, true, { 404, 25, 230, 40 }, "PRESETS DE FABRICA" },
        { { 599.9f, 64.9f },
          "preset box, last point",
          Mode::sequencer,
          {},
          0,
          0,
          true,
          { 404, 25, 230, 40 },
          "PRESETS DE FABRICA" },
        { { 642, 25 }, "style plate", Mode::sequencer, {}, 0, 0, true, { 642, 25, 140, 40 }, "Reggaetón" },
        { { 782, 45 }, "right of the style plate", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 918, 45 }, "right of GENERAR", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 1076, 25 },
          "key well",
          Mode::sequencer,
          {},
          0,
          0,
          true,
          { 1076, 25, 114, 40 },
          "Automática (detecta la tonalidad)" },
        { { 1237.9f, 64.9f }, "undo, far corner", Mode::sequencer, {}, 0, 0, true, {}, nullptr },
        { { 1238, 45 }, "between undo and gear", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 1244, 25 }, "gear", Mode::sequencer, {}, 0, 0, true, { 1244, 25, 40, 40 }, "Tamaño de la ventana" },
        { { 1283.9f, 64.9f },
          "gear, far corner",
          Mode::sequencer,
          {},
          0,
          0,
          true,
          { 1244, 25, 40, 40 },
          "Tamaño de la ventana" },
        { { 60, 45 }, "wordmark", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 1000, 45 }, "tempo well", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
        { { 1350, 45 }, "logo", Mode::sequencer, {}, 0, 0, false, {}, nullptr },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (utf8 (c.what));
        PanelRig rig;
        rig.paint();
        // The counts are taken after the first paint, so each case checks only what its click
        // added.
        const int undos = rig.undoCount(), generation = rig.generation();
        editor_testing::click (*rig.content, c.at);

        const auto m = rig.model();
        EXPECT_EQ (m.mode, c.mode);
        // An empty expected name means the click left the starting preset, stutter, in place.
        EXPECT_EQ (m.presetName, c.preset.isEmpty() ? stutter : c.preset);
        EXPECT_EQ (rig.undoCount() - undos, c.undos);
        EXPECT_EQ (rig.generation() - generation, c.snapshots);
        // A click repaints exactly when a zone takes it, so points in the gaps and on the
        // wordmark, tempo and logo leave the repaint list empty.
        EXPECT_EQ (rig.repaints.empty(), ! c.zone);
        // Asserting the menu count first guarantees that menus[0] exists before the block below
        // reads it.
        ASSERT_EQ (rig.menus.size(), c.menuFirst != nullptr ? 1u : 0u);
        if (c.menuFirst != nullptr)
        {
            // The menu is anchored on the zone's rectangle, rounded to whole pixels.
            EXPECT_EQ (rig.menus[0].targetScreenArea, c.menuAnchor.toNearestInt());
            EXPECT_EQ (firstItemText (rig.menus[0].menu), utf8 (c.menuFirst));
        }
    }
}

TEST (Header, ArrowsWrapBothWays)
{
    struct Case
    {
        const char* start;
        juce::Point<float> arrow;
        int expected;
    };
    // prev lies inside ◂, x 600 up to 617, and next lies inside ▸, x 617 up to 634.
    const juce::Point<float> prev { 608, 45 }, next { 625, 45 };
    // The factory list has twelve entries, so next from index 11 wraps to 0 and prev from index 0
    // wraps to 11.
    const Case cases[] {
        { "Vocal Chops Lentos", next, 0 }, { "Init (en orden)", prev, 11 },
        { "Perreo Stutter 01", next, 2 },  { "Trap #123", next, 1 }, // no factory name: stepping starts from index 0
        { "Trap #123", prev, 11 },         { "Init", next, 1 }, // the model's initial name is no factory name either
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.arrow == next ? " next" : " prev"));
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { m.presetName = c.start; });
        rig.paint();
        editor_testing::click (*rig.content, c.arrow);
        EXPECT_EQ (presetName (rig), factoryName (c.expected));
        // The panel's current index agrees with the loaded name.
        EXPECT_EQ (rig.content->currentPresetIndex(), c.expected);
        // Each arrow click adds one undo entry, even after a wrap.
        EXPECT_EQ (rig.undoCount(), 1);
    }
}

TEST (Header, GenerarNamesThePatternAndTheBoxThenReadsP01)
{
    PanelRig rig;
    rig.paint();
    const auto before = rig.model();
    const int generation = rig.generation();
    // x 850 lies inside GENERAR, which spans x 790 to 918.
    editor_testing::click (*rig.content, { 850, 45 });

    const auto after = rig.model();
    // One generation adds one undo entry and publishes one snapshot.
    EXPECT_EQ (std::tuple (rig.undoCount(), rig.generation()), std::tuple (1, generation + 1));
    EXPECT_FALSE (rig.repaints.empty());
    // The new name is the style's name followed by the seed modulo 1000; a seed of 12345 gives
    // "Reggaetón #345".
    EXPECT_EQ (after.presetName, utf8 ("Reggaetón #") + juce::String (after.seed % 1000));
    EXPECT_NE (after.banks[0], before.banks[0]);
    // Only bank 0 is regenerated, and bank 1 keeps its steps.
    EXPECT_EQ (after.banks[1], before.banks[1]);

    const auto r = rig.paint();
    // A name that matches no factory preset shows P01.
    EXPECT_EQ (r.renderer->textIn ({ 414, 25, 34, 40 }), "P01");
    // textIn drops spaces, so the expected box text is the name in upper case without spaces.
    EXPECT_EQ (r.renderer->textIn ({ 448, 25, 136, 40 }), after.presetName.toUpperCase().removeCharacters (" "));
    editor_testing::click (*rig.content, { 625, 45 });
    // From a generated name, next steps as if from index 0 and lands on factory preset 1.
    EXPECT_EQ (presetName (rig), factoryName (1));
    EXPECT_EQ (rig.undoCount(), 2);
}

TEST (Header, UndoButton)
{
    PanelRig rig;
    ASSERT_EQ (rig.undoCount(), 0);

    // Empty list: only a repaint, and the glyph stays grey.
    auto r = rig.paint();
    const auto before = rig.model();
    const int generation = rig.generation();
    // x 1218 lies on the undo button, which spans x 1198 to 1238.
    editor_testing::click (*rig.content, { 1218, 45 });
    EXPECT_EQ (rig.model(), before);
    EXPECT_EQ (std::tuple (rig.undoCount(), rig.generation()), std::tuple (0, generation));
    EXPECT_FALSE (rig.repaints.empty());

    // One entry: the glyph lights, and a click takes the entry back and publishes.
    editor_testing::click (*rig.content, { 300, 45 });
    ASSERT_EQ (rig.model().mode, PlayMode::pads);
    r = rig.paint();
    ASSERT_EQ (r.renderer->glyphsIn ({ 1198, 25, 40, 40 }).size(), 1u);
    // The lit colour 0xffeef0f3 replaces the grey 0xff858b96 that the glyph has while the list is
    // empty.
    EXPECT_EQ (r.renderer->glyphsIn ({ 1198, 25, 40, 40 })[0].colour().getARGB(), 0xffeef0f3u);
    const int published = rig.generation();
    editor_testing::click (*rig.content, { 1218, 45 });
    EXPECT_EQ (rig.model(), before);
    // Undo removes the entry and publishes one more snapshot.
    EXPECT_EQ (std::tuple (rig.undoCount(), rig.generation()), std::tuple (0, published + 1));
    r = rig.paint();
    EXPECT_EQ (r.renderer->glyphsIn ({ 1198, 25, 40, 40 })[0].colour().getARGB(), 0xff858b96u);
}

TEST (Header, StyleMenuChoiceAddsTheStyleThenThePattern)
{
    PanelRig rig;
    rig.paint();
    editor_testing::click (*rig.content, { 700, 45 });
    ASSERT_EQ (rig.menus.size(), 1u);
    const auto before = rig.model();
    // Result id 2 selects style 1, so the menu's ids run one above the style index.
    rig.menus[0].result (2); // Trap

    auto m = rig.model();
    // A style choice adds two undo entries, one for the style and one for the pattern generated in
    // it.
    EXPECT_EQ (std::tuple (m.style, m.presetName, rig.undoCount()),
               std::tuple (1, "Trap #" + juce::String (m.seed % 1000), 2));
    EXPECT_FALSE (rig.repaints.empty());

    // The first undo restores the pattern and the name but keeps the new style.
    rig.processor->undo(); // the old pattern in the new style
    m = rig.model();
    EXPECT_EQ (std::tuple (m.style, m.presetName), std::tuple (1, before.presetName));
    EXPECT_EQ (m.banks, before.banks);
    rig.processor->undo(); // and the old style
    EXPECT_EQ (rig.model(), before);

    // These ids change nothing and add no undo entry, and the count stays at zero after both
    // undos.
    for (int id : { 0, 9, 100 })
        rig.content->onStyleMenuResult (id);
    EXPECT_EQ (rig.model(), before);
    EXPECT_EQ (rig.undoCount(), 0);
}

TEST (Header, PresetMenuChoiceLoadsItAndTicksItNextTime)
{
    PanelRig rig;
    rig.paint();
    editor_testing::click (*rig.content, { 500, 45 });
    ASSERT_EQ (rig.menus.size(), 1u);
    // The starting preset, index 1, is ticked under id 2, so preset ids are also the index plus
    // one.
    EXPECT_EQ (tickedIds (rig.menus[0].menu), std::vector<int> { 2 });
    // Id 5 loads factory index 4, Trap Rolls, with its own step count and division.
    rig.menus[0].result (5);

    const auto m = rig.model();
    EXPECT_EQ (std::tuple (m.presetName, m.numSteps, m.division), std::tuple (juce::String ("Trap Rolls"), 16, 0));
    EXPECT_EQ (rig.undoCount(), 1);
    EXPECT_FALSE (rig.repaints.empty());
    // A menu built again after the load moves the tick to the new preset.
    EXPECT_EQ (tickedIds (rig.content->buildPresetMenu()), std::vector<int> { 5 });

    // With twelve presets the valid ids are 1 to 12; 0 and 13 leave the model unchanged.
    for (int id : { 0, 13 })
        rig.content->onPresetMenuResult (id);
    EXPECT_EQ (rig.model(), m);
}
