// An action that fails (memory running out, simulated by a seam, a handler or a listener
// that throws std::bad_alloc) never lets the exception out of the editor into the host's
// event loop, and leaves the model as it was.
#include "MessagePump.h"
#include "MouseEditingTestSupport.h"
#include "PlimoEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using namespace editor_testing::mouse_editing;

namespace
{
const Point wavTile { 1200.0f, 760.0f }, midiTile { 1200.0f, 810.0f };

[[noreturn]] void outOfMemory()
{
    throw std::bad_alloc();
}

struct State
{
    pl::Model model;
    int undo, generation;
};
State stateOf (PanelRig& rig)
{
    return { rig.model(), rig.undoCount(), rig.generation() };
}
void expectUnchanged (PanelRig& rig, const State& before)
{
    EXPECT_EQ (rig.model(), before.model);
    EXPECT_EQ (rig.undoCount(), before.undo);
    EXPECT_EQ (rig.generation(), before.generation);
}

// An edit that writes into the model and then runs out of memory.
void failingEdit (plui::Content& content)
{
    content.edit (
        [] (pl::Model& m)
        {
            m.seed = 1234;
            m.presetName = "Half done";
            outOfMemory();
        });
}
} // namespace

TEST (GuardedEntries, AFailedExportOnATileRevealsAndDragsNothing)
{
    PanelRig rig;
    int exports = 0;
    rig.content->seams.writeExport = [&exports] (PlimoProcessor&, int) -> juce::File
    {
        ++exports;
        outOfMemory();
    };
    const auto before = stateOf (rig);
    for (const auto tile : { wavTile, midiTile })
    {
        SCOPED_TRACE (tile.toString());
        EXPECT_NO_THROW (editor_testing::click (*rig.content, tile));         // exports on release
        EXPECT_NO_THROW (dragFromTo (rig, tile, tile + Point (40.0f, 0.0f))); // exports as the drag starts
        EXPECT_EQ (rig.content->dragTile, 0);
    }
    EXPECT_EQ (exports, 4);

    // A drag whose export failed does not try again as it goes on, nor on release.
    editor_testing::press (*rig.content, midiTile);
    for (float dx : { 20.0f, 60.0f })
        EXPECT_NO_THROW (editor_testing::drag (*rig.content, midiTile, midiTile + Point (dx, 0.0f)));
    EXPECT_NO_THROW (editor_testing::release (*rig.content, midiTile, midiTile + Point (60.0f, 0.0f)));
    EXPECT_EQ (exports, 5);

    EXPECT_TRUE (rig.revealed.empty());
    EXPECT_TRUE (rig.dragged.empty());
    expectUnchanged (rig, before);

    // Once exporting works again, the next click reveals the file.
    rig.content->seams.writeExport = plui::EditorSeams().writeExport;
    editor_testing::click (*rig.content, midiTile);
    EXPECT_EQ (rig.revealed.size(), 1u);
}

TEST (GuardedEntries, AMenuChoiceThatFailsChangesNothing)
{
    PanelRig rig;
    const auto before = stateOf (rig);

    // The main menu's export folder item, with a file browser that cannot be reached.
    rig.content->seams.reveal = [] (const juce::File&) { outOfMemory(); };
    rig.content->showMainMenu ({ 1244, 25, 40, 40 });
    ASSERT_EQ (rig.menus.size(), 1u);
    EXPECT_NO_THROW (rig.menus.back().result (3));

    // A choice whose edit runs out of memory half way, and then its handler too.
    juce::PopupMenu menu;
    menu.addItem (1, "Reversa");
    rig.content->showMenu (menu, { 0, 0, 1, 1 },
                           [&rig] (int)
                           {
                               failingEdit (*rig.content);
                               outOfMemory();
                           });
    ASSERT_EQ (rig.menus.size(), 2u);
    EXPECT_NO_THROW (rig.menus.back().result (1));
    expectUnchanged (rig, before);

    // The step menu still works afterwards.
    rig.content->onStepMenuResult (3, 1);
    EXPECT_NE (rig.model().banks[0][3].reverse, before.model.banks[0][3].reverse);
}

TEST (GuardedEntries, APressWhoseActionFailsChangesNothing)
{
    PanelRig rig;
    rig.paint();
    const auto before = stateOf (rig);
    // Zones of the test's own, ahead of the painted ones: one fails in its edit, one by itself.
    rig.content->hitZones.insert (
        rig.content->hitZones.begin(),
        { { { 0, 0, 10, 10 }, [&rig] (const juce::MouseEvent&) { failingEdit (*rig.content); } },
          { { 10, 0, 10, 10 }, [] (const juce::MouseEvent&) { outOfMemory(); } } });
    EXPECT_NO_THROW (editor_testing::click (*rig.content, { 5.0f, 5.0f }));
    EXPECT_NO_THROW (editor_testing::click (*rig.content, { 15.0f, 5.0f }));
    expectUnchanged (rig, before);
}

TEST (GuardedEntries, ADropWhoseRefreshFailsLetsNothingOut)
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plimo-guard", ".wav");
    {
        juce::AudioBuffer<float> audio (2, 16000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.5f * std::sin ((float) i * 0.05f));
        // Without a writer the file would be left empty.
        ASSERT_GT (testing_support::writeWav (file, audio, 8000.0, 16).getSize(), 0);
    }

    PanelRig rig;
    int repaints = 0;
    rig.content->repaintArea = [&repaints] (juce::Rectangle<int>)
    {
        ++repaints;
        outOfMemory();
    };
    EXPECT_NO_THROW (rig.content->filesDropped ({ file.getFullPathName() }, 700, 400));
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (rig.model().filePath, file.getFullPathName()); // the load itself went through
    file.deleteFile();
}

TEST (GuardedEntries, ARefreshThatFailsLetsNothingOut)
{
    PlimoProcessor processor;
    auto editor = std::make_unique<PlimoEditor> (processor);
    int ticks = 0;
    editor->content->repaintArea = [&ticks] (juce::Rectangle<int>)
    {
        ++ticks;
        outOfMemory();
    };
    // A quiet panel repaints nothing: each new snapshot gives the next tick something to show.
    int published = 0;
    const auto threeFailedRefreshes = [&]
    {
        if (published == ticks)
        {
            processor.publishSnapshot();
            ++published;
        }
        return ticks >= 3;
    };
    EXPECT_NO_THROW (editor_testing::pumpUntil (threeFailedRefreshes, 0));
    EXPECT_GE (ticks, 3);
    editor.reset();
}

TEST (GuardedEntries, AKnobWhoseHostCallsFailLetsNothingOut)
{
    struct FailingListener : juce::AudioProcessorParameter::Listener
    {
        bool failValue = false, failGesture = false;
        void parameterValueChanged (int, float) override
        {
            if (failValue)
                outOfMemory();
        }
        void parameterGestureChanged (int, bool) override
        {
            if (failGesture)
                outOfMemory();
        }
    } listener;

    PanelRig rig;
    auto* param = rig.processor->parameters.getParameter (paramid::salida);
    ASSERT_NE (param, nullptr);
    param->addListener (&listener);
    auto& knob = *rig.content->knobs[6]; // SALIDA
    ASSERT_EQ (knob.label, "SALIDA");
    const Point centre { (float) knob.getWidth() / 2.0f, (float) knob.diameter / 2.0f };
    const auto gesture = [&knob, centre]
    {
        editor_testing::press (knob, centre);
        editor_testing::drag (knob, centre, centre - Point (0.0f, 40.0f));
        editor_testing::release (knob, centre, centre - Point (0.0f, 40.0f));
        editor_testing::doubleClick (knob, centre);
        editor_testing::wheel (knob, centre, 1.0f);
    };

    // The host gesture cannot begin: the value is not touched.
    const float start = param->getValue();
    listener.failGesture = true;
    EXPECT_NO_THROW (gesture());
    EXPECT_EQ (param->getValue(), start);

    // Telling the listeners of the new value fails.
    listener.failGesture = false;
    listener.failValue = true;
    EXPECT_NO_THROW (gesture());

    listener.failValue = false;
    param->removeListener (&listener);
    EXPECT_NO_THROW (gesture());
    EXPECT_NE (param->getValue(), start);
}
