// Pointer input of the panel: ring selection, the step menu request, swaps, double clicks
// and the wheel, pad presses with their audition, the export tiles and file drops.
#include "PanelRig.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using Point = juce::Point<float>;

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

Point onRing (float radius, float angle) { return { 720.0f + radius * std::sin (angle), 396.0f - radius * std::cos (angle) }; }
Point stepPoint (int step, int n = 16, float radius = 206.0f) { return onRing (radius, ((float) step + 0.5f) * twoPi / (float) n); }
juce::Rectangle<float> padRect (int i) { return { 328.0f + (float) (i % 4) * 199.0f, 140.0f + (float) (i / 4) * 112.0f, 187.0f, 100.0f }; }

void setModel (PanelRig& rig, const std::function<void (pl::Model&)>& change) { rig.processor->applyEdit (change, false); }

// Steps that differ from each other in every bank, so a swap shows.
void distinctSteps (pl::Model& m)
{
    for (size_t b = 0; b < 4; ++b)
        for (size_t i = 0; i < 16; ++i)
        {
            m.banks[b][i].chop = (int) ((i * 3 + b) % 16);
            m.banks[b][i].stutter = 1 + (int) (i % 5);
        }
}

struct Counts
{
    int undo, generation;
    size_t repaints;
};
Counts countsOf (PanelRig& rig) { return { rig.undoCount(), rig.generation(), rig.repaints.size() }; }

void expectCounts (PanelRig& rig, const Counts& before, int undo, int generation, int repaints)
{
    EXPECT_EQ (rig.undoCount(), before.undo + undo);
    EXPECT_EQ (rig.generation(), before.generation + generation);
    EXPECT_EQ (rig.repaints.size(), before.repaints + (size_t) repaints);
}

// A folder for the files a test writes; removed afterwards.
struct Scratch
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plimo-mouse", "");
    Scratch() { dir.createDirectory(); }
    ~Scratch() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
};

// Two seconds of stereo clicks at 8 kHz.
juce::File writeWav (const juce::File& target)
{
    juce::AudioBuffer<float> audio (2, 16000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.8f * std::exp (-(float) (i % 2000) / 300.0f) * std::sin ((float) i * 0.3f));
    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 8000.0, 2, 16, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return target;
}

void dragFromTo (PanelRig& rig, Point from, Point to)
{
    editor_testing::press (*rig.content, from);
    editor_testing::drag (*rig.content, from, to);
    editor_testing::release (*rig.content, from, to);
}
} // namespace

TEST (MouseEditing, PressOnARingStepSelectsWithoutUndo)
{
    for (int n : { 8, 16 })
        for (const auto& [p, step] : std::vector<std::pair<Point, int>> {
                 { stepPoint (1, n), 1 }, { stepPoint (n - 1, n, 271.0f), n - 1 }, { { 720.0f, 246.0f }, 0 },
                 { { 720.0f, 396.0f }, -1 }, { stepPoint (2, n, 275.0f), -1 } })
        {
            SCOPED_TRACE (juce::String (n) + " steps at " + p.toString());
            PanelRig rig;
            setModel (rig, [n] (pl::Model& m) { m.numSteps = n; m.selectedStep = 3; });
            rig.paint();
            const auto before = countsOf (rig);
            editor_testing::press (*rig.content, p);
            EXPECT_EQ (rig.model().selectedStep, step < 0 ? 3 : step);
            EXPECT_EQ (rig.content->dragStep, step);
            expectCounts (rig, before, 0, step < 0 ? 0 : 1, step < 0 ? 0 : 1);
        }
}

TEST (MouseEditing, RightClickOnAStepNeitherSelectsNorArmsASwap)
{
    PanelRig rig;
    setModel (rig, distinctSteps);
    rig.paint();
    const auto bank = rig.model().banks[0];
    const auto before = countsOf (rig);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    editor_testing::press (*rig.content, stepPoint (5), right);
    editor_testing::drag (*rig.content, stepPoint (5), stepPoint (9), right);
    editor_testing::release (*rig.content, stepPoint (5), stepPoint (9), right);
    EXPECT_EQ (rig.model().selectedStep, 0);
    EXPECT_EQ (rig.content->dragStep, -1);
    EXPECT_TRUE (rig.model().banks[0] == bank);
    expectCounts (rig, before, 0, 0, 0);

    // On a zone the right button acts like the left one: bank button C.
    editor_testing::click (*rig.content, { 435.0f, 660.0f }, right);
    EXPECT_EQ (rig.model().currentBank, 2);
    EXPECT_EQ (rig.undoCount(), before.undo + 1);
}

TEST (MouseEditing, RightClickAsksForTheStepMenuAtThePress)
{
    PanelRig rig;
    juce::PopupMenu probe;
    rig.content->showMenu (probe, { 0, 0, 1, 1 }, [] (int) {});
    if (rig.menus.empty())
        GTEST_SKIP() << "Content::showMenu does not reach the menu seam in this build";
    rig.menus.clear();

    rig.paint();
    const Point at = stepPoint (6, 16, 230.4f);
    editor_testing::press (*rig.content, at, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig.menus.size(), 1u);
    // The event's integer position, as JUCE rounds it.
    EXPECT_EQ (rig.menus[0].targetScreenArea, juce::Rectangle<int> (juce::roundToInt (at.x), juce::roundToInt (at.y), 1, 1));
    EXPECT_EQ (rig.model().selectedStep, 0);
}

TEST (MouseEditing, DragSwapsTwoStepsOfTheCurrentBank)
{
    const float boundary = 3.0f * twoPi / 16.0f;
    const struct { const char* name; Point from, to; int swapWith; } cases[] = {
        { "to another step", stepPoint (2), stepPoint (9, 16, 260.0f), 9 },
        { "to the LED band of a neighbour", stepPoint (2), stepPoint (3, 16, 271.0f), 3 },
        { "within the step", stepPoint (2, 16, 160.0f), stepPoint (2, 16, 250.0f), -1 },
        { "into the centre disc", stepPoint (2), { 720.0f, 396.0f }, -1 },
        { "out of the ring", stepPoint (2), { 720.0f, 60.0f }, -1 },
        { "5 units over the border: a click", onRing (206.0f, boundary - 2.5f / 206.0f), onRing (206.0f, boundary + 2.5f / 206.0f), -1 },
        { "6 units over the border", onRing (206.0f, boundary - 3.0f / 206.0f), onRing (206.0f, boundary + 3.0f / 206.0f), 3 },
        { "from the centre disc", { 720.0f, 396.0f }, stepPoint (9), -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        setModel (rig, [] (pl::Model& m) { distinctSteps (m); m.currentBank = 6; }); // clamped: bank 3
        rig.paint();
        const auto bank = rig.model().banks[3];
        const int from = rig.content->stepAtPoint (c.from);
        const auto before = countsOf (rig);
        dragFromTo (rig, c.from, c.to);
        const auto m = rig.model();
        if (c.swapWith < 0)
        {
            EXPECT_TRUE (m.banks[3] == bank);
            EXPECT_EQ (rig.undoCount(), before.undo);
            EXPECT_EQ (m.selectedStep, from < 0 ? 0 : from);
            continue;
        }
        auto swapped = bank;
        std::swap (swapped[(size_t) from], swapped[(size_t) c.swapWith]);
        EXPECT_TRUE (m.banks[3] == swapped);
        EXPECT_EQ (m.selectedStep, c.swapWith);
        expectCounts (rig, before, 1, 2, 3); // the selection, then the swap; press, drag and swap repaint
        EXPECT_EQ (rig.content->dragStep, -1);
    }
}

TEST (MouseEditing, DoubleClickReversesOnlyOnTheRingInSequencerMode)
{
    for (const bool pads : { false, true })
        for (const auto& [p, step] : std::vector<std::pair<Point, int>> { { stepPoint (6), 6 }, { { 720.0f, 396.0f }, -1 } })
        {
            SCOPED_TRACE (juce::String (pads ? "pads " : "ring ") + p.toString());
            PanelRig rig;
            setModel (rig, [pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; m.currentBank = 1; });
            rig.paint();
            const auto before = rig.model();
            const int undo = rig.undoCount();
            if (pads) // no presses: in pads mode the ring's place belongs to the pads
                rig.content->mouseDoubleClick (editor_testing::mouseEventAt (*rig.content, p, {}, 2));
            else
                editor_testing::doubleClick (*rig.content, p);
            const bool acts = ! pads && step >= 0;
            EXPECT_EQ (rig.undoCount(), undo + (acts ? 1 : 0));
            EXPECT_EQ (rig.model().banks[1][6].reverse, acts);
            EXPECT_EQ (rig.model().selectedStep, acts ? 6 : before.selectedStep);
        }
}

TEST (MouseEditing, WheelStepsTheChopByOneAndWraps)
{
    const struct { int n, chop; float deltaY; int expected; } cases[] = {
        { 16, 3, 1.0f, 4 }, { 16, 3, -1.0f, 2 }, { 16, 3, 0.0f, 2 }, { 16, 3, 0.01f, 4 }, { 16, 3, 7.5f, 4 },
        { 16, 0, -1.0f, 15 }, { 8, 15, 1.0f, 0 }, { 8, 15, -1.0f, 6 }, { 8, 7, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " steps, chop " + juce::String (c.chop) + ", deltaY " + juce::String (c.deltaY));
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { m.numSteps = c.n; m.currentBank = 2; m.banks[2][5].chop = c.chop; });
        const auto before = countsOf (rig);
        editor_testing::wheel (*rig.content, stepPoint (5, c.n), c.deltaY);
        EXPECT_EQ (rig.model().banks[2][5].chop, c.expected);
        EXPECT_EQ (rig.model().selectedStep, 5);
        expectCounts (rig, before, 1, 1, 1);
    }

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
    const struct { Point p; int n, pad; juce::ModifierKeys mods; } cases[] = {
        { { 328.0f, 140.0f }, 16, 0, juce::ModifierKeys::leftButtonModifier },
        { { 514.9f, 239.9f }, 16, 0, juce::ModifierKeys::leftButtonModifier },
        { { 515.0f, 180.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier }, // right edge, then the gap
        { { 527.0f, 140.0f }, 16, 1, juce::ModifierKeys::rightButtonModifier },  // the right button acts alike
        { { 400.0f, 240.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier }, // bottom edge
        { { 400.0f, 252.0f }, 16, 4, juce::ModifierKeys::leftButtonModifier },
        { { 1111.9f, 575.9f }, 16, 15, juce::ModifierKeys::leftButtonModifier },
        { { 1112.0f, 500.0f }, 16, -1, juce::ModifierKeys::leftButtonModifier },
        { { 328.0f, 364.0f }, 9, 8, juce::ModifierKeys::leftButtonModifier },
        { { 328.0f, 364.0f }, 8, -1, juce::ModifierKeys::leftButtonModifier },  // past the step count: dimmed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString() + " with " + juce::String (c.n) + " steps");
        PanelRig rig;
        setModel (rig, [&c] (pl::Model& m) { m.mode = PlayMode::pads; m.numSteps = c.n; m.selectedPad = 2; });
        rig.paint();
        const auto before = countsOf (rig);
        editor_testing::press (*rig.content, c.p, c.mods);
        EXPECT_EQ (rig.model().selectedPad, c.pad < 0 ? 2 : c.pad);
        EXPECT_EQ (rig.processor->padAuditionRequest.load(), c.pad);
        expectCounts (rig, before, 0, c.pad < 0 ? 0 : 1, c.pad < 0 ? 0 : 1);
    }

    // A dimmed pad is no pad: the press reaches the zones under it.
    PanelRig rig;
    setModel (rig, [] (pl::Model& m) { m.mode = PlayMode::pads; m.numSteps = 4; });
    rig.paint();
    int zoneRuns = 0;
    rig.content->addHitZone (padRect (5), [&zoneRuns] (const juce::MouseEvent&) { ++zoneRuns; });
    editor_testing::press (*rig.content, padRect (5).getCentre());
    EXPECT_EQ (zoneRuns, 1);
    EXPECT_EQ (rig.model().selectedPad, 0);
    EXPECT_EQ (rig.processor->padAuditionRequest.load(), -1);
}

namespace
{
const Point wavTile { 1200.0f, 760.0f }, midiTile { 1200.0f, 810.0f };

// A rig playing a loaded WAV, so both exports can be written.
struct ExportRig
{
    Scratch scratch;
    PanelRig rig;
    ExportRig()
    {
        EXPECT_TRUE (rig.processor->loadFile (writeWav (scratch.file ("loop 120BPM.wav"))));
        rig.paint();
    }
};

bool justWritten (const juce::File& f)
{
    return f.existsAsFile() && f.getLastModificationTime() > juce::Time::getCurrentTime() - juce::RelativeTime::seconds (5);
}
} // namespace

TEST (MouseEditing, TileClickRevealsAndTileDragCarriesTheFreshExport)
{
    ExportRig x;
    auto& rig = x.rig;
    const auto before = countsOf (rig);
    editor_testing::press (*rig.content, wavTile);
    EXPECT_EQ (rig.content->dragTile, 1);
    expectCounts (rig, before, 0, 0, 0); // a tile press changes nothing and repaints nothing
    editor_testing::drag (*rig.content, wavTile, wavTile + Point (3.0f, 4.0f)); // 5 units: still a click
    editor_testing::release (*rig.content, wavTile, wavTile + Point (3.0f, 4.0f));
    ASSERT_EQ (rig.revealed.size(), 1u);
    EXPECT_TRUE (rig.revealed[0].hasFileExtension ("wav") && justWritten (rig.revealed[0]));
    EXPECT_TRUE (rig.dragged.empty());

    // A drag exports once however long it lasts, and hands over that file.
    editor_testing::press (*rig.content, midiTile);
    for (float dx : { 6.0f, 20.0f, 60.0f })
        editor_testing::drag (*rig.content, midiTile, midiTile + Point (dx, 0.0f));
    editor_testing::release (*rig.content, midiTile, midiTile + Point (60.0f, 0.0f));
    ASSERT_EQ (rig.dragged.size(), 1u);
    ASSERT_EQ (rig.dragged[0].size(), 1);
    const juce::File midi (rig.dragged[0][0]);
    EXPECT_TRUE (midi.hasFileExtension ("mid") && justWritten (midi));
    EXPECT_EQ (rig.revealed.size(), 1u);
    expectCounts (rig, before, 0, 0, 0);

    // Half-open tiles: their right and bottom edges are outside.
    for (const Point p : { Point (1396.0f, 760.0f), Point (1200.0f, 784.0f), Point (1200.0f, 836.0f), Point (1125.9f, 800.0f) })
    {
        editor_testing::click (*rig.content, p);
        EXPECT_EQ (rig.revealed.size(), 1u) << p.toString();
    }
    editor_testing::click (*rig.content, { 1126.0f, 792.0f });
    EXPECT_EQ (rig.revealed.size(), 2u);
}

TEST (MouseEditing, AFailedExportIsNeitherRevealedNorDragged)
{
    ExportRig x;
    auto& rig = x.rig;
    // An earlier export stays under the name: it must not stand in for a failed one.
    const auto stale = rig.processor->exportWav();
    ASSERT_TRUE (stale.existsAsFile());
    stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    rig.processor->enableLive(); // no loop captured: the WAV export has no source
    rig.paint();
    editor_testing::click (*rig.content, wavTile);
    dragFromTo (rig, wavTile, wavTile + Point (40.0f, 0.0f));
    EXPECT_TRUE (stale.existsAsFile());
    EXPECT_TRUE (rig.revealed.empty());
    EXPECT_TRUE (rig.dragged.empty());

    // A MIDI export into an export folder that cannot be written (a plain file stands there).
    const auto folder = rig.processor->getExportFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    editor_testing::click (*rig.content, midiTile);
    dragFromTo (rig, midiTile, midiTile + Point (40.0f, 0.0f));
    EXPECT_TRUE (rig.revealed.empty());
    EXPECT_TRUE (rig.dragged.empty());
    folder.deleteFile();
}

TEST (MouseEditing, FileDragsAreWelcomeWithOneAudioFile)
{
    const struct { juce::StringArray files; bool wanted; } cases[] = {
        { {}, false },
        { { "/tmp/notes.txt" }, false },
        { { "/tmp/folder" }, false },
        { { "/tmp/notes.txt", "/tmp/folder", "/tmp/loop.WAV" }, true },
        { { "/tmp/a.aif" }, true }, { { "/tmp/a.aiff" }, true }, { { "/tmp/a.flac" }, true },
        { { "/tmp/a.Mp3" }, true }, { { "/tmp/a.ogg" }, true }, { { "/tmp/a.wma" }, false },
    };
    PanelRig rig;
    for (const auto& c : cases)
        EXPECT_EQ (rig.content->isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (";");
}

TEST (MouseEditing, DroppedListsLoadTheFirstFileThatLoads)
{
    Scratch scratch;
    const auto text = scratch.file ("notes.txt"), folder = scratch.file ("folder"), fake = scratch.file ("fake.wav");
    text.replaceWithText ("no audio");
    fake.replaceWithText ("no audio either");
    folder.createDirectory();
    const auto first = writeWav (scratch.file ("first.wav")), second = writeWav (scratch.file ("second.wav"));
    const struct { juce::StringArray files; juce::File loaded; } cases[] = {
        { { text.getFullPathName(), folder.getFullPathName(), first.getFullPathName() }, first },
        { { fake.getFullPathName(), second.getFullPathName(), first.getFullPathName() }, second },
        { { text.getFullPathName(), folder.getFullPathName(), fake.getFullPathName() }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (";"));
        PanelRig rig;
        const auto model = rig.model();
        const auto before = countsOf (rig);
        rig.content->filesDropped (c.files, 700, 400);
        const bool loads = c.loaded != juce::File();
        EXPECT_EQ (rig.model().filePath, loads ? c.loaded.getFullPathName() : model.filePath);
        EXPECT_EQ (rig.model().live, ! loads);
        EXPECT_EQ (rig.content->peaks.size(), loads ? 700u : 0u); // the overview was refreshed
        expectCounts (rig, before, loads ? 1 : 0, loads ? 1 : 0, loads ? 1 : 0);
    }
}

TEST (MouseEditing, ACancelledFileChooserDoesNothing)
{
    PanelRig rig;
    const auto model = rig.model();
    const auto before = countsOf (rig);
    juce::FileChooser cancelled ("Archivo", {}, "*.wav", false); // never answered: no result
    rig.content->onAudioFileChosen (cancelled);
    EXPECT_TRUE (rig.model() == model);
    expectCounts (rig, before, 0, 0, 0);
}
