// Files through the pointer: the export tiles (a click reveals, a drag hands over the
// fresh export), file drops and the file chooser.
#include "MouseEditingTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using namespace editor_testing::mouse_editing;

namespace
{
// Two seconds of stereo clicks at 8 kHz.
juce::File writeClicks (const juce::File& target)
{
    juce::AudioBuffer<float> audio (2, 16000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.8f * std::exp (-(float) (i % 2000) / 300.0f) * std::sin ((float) i * 0.3f));
    return testing_support::writeWav (target, audio, 8000.0, 16);
}

const Point wavTile { 1200.0f, 760.0f }, midiTile { 1200.0f, 810.0f };

// A rig playing a loaded WAV, so both exports can be written.
struct ExportRig
{
    testing_support::TempFolder scratch;
    PanelRig rig;
    ExportRig()
    {
        EXPECT_TRUE (rig.processor->loadFile (writeClicks (scratch.file ("loop 120BPM.wav"))));
        rig.paint();
    }
};

// Written by this test, not an earlier run: a minute back is far more than an export
// takes on any machine, and far less than the hour the stale file below is aged by.
bool justWritten (const juce::File& f)
{
    return f.existsAsFile()
           && f.getLastModificationTime() > juce::Time::getCurrentTime() - juce::RelativeTime::seconds (60);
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
    for (const Point p :
         { Point (1396.0f, 760.0f), Point (1200.0f, 784.0f), Point (1200.0f, 836.0f), Point (1125.9f, 800.0f) })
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
    const struct
    {
        juce::StringArray files;
        bool wanted;
    } cases[] = {
        { {}, false },
        { { "/tmp/notes.txt" }, false },
        { { "/tmp/folder" }, false },
        { { "/tmp/notes.txt", "/tmp/folder", "/tmp/loop.WAV" }, true },
        { { "/tmp/a.aif" }, true },
        { { "/tmp/a.aiff" }, true },
        { { "/tmp/a.flac" }, true },
        { { "/tmp/a.Mp3" }, true },
        { { "/tmp/a.ogg" }, true },
        { { "/tmp/a.wma" }, false },
    };
    PanelRig rig;
    for (const auto& c : cases)
        EXPECT_EQ (rig.content->isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (";");
}

TEST (MouseEditing, DroppedListsLoadTheFirstFileThatLoads)
{
    testing_support::TempFolder scratch;
    const auto text = scratch.file ("notes.txt"), folder = scratch.file ("folder"), fake = scratch.file ("fake.wav");
    text.replaceWithText ("no audio");
    fake.replaceWithText ("no audio either");
    folder.createDirectory();
    const auto first = writeClicks (scratch.file ("first.wav")), second = writeClicks (scratch.file ("second.wav"));
    const struct
    {
        juce::StringArray files;
        juce::File loaded;
    } cases[] = {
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
