// A loaded file's audio in the snapshots: undo keeps it, buffer and chops always match, and
// old audio is let go.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testing_support::file_loading;

TEST (FileLoading, UndoAfterLoadRestoresTheSourceButKeepsTheAudio)
{
    TempFolder folder;
    const auto first = writeWav (folder.file ("first 120BPM.wav"), constant (2, 8000, 0.3f), 8000.0, 16);
    const auto second = writeWav (folder.file ("second 120BPM.wav"), constant (2, 4000, 0.3f), 8000.0, 16);

    PlimoProcessor p;
    setGrid (p, 3, 16);
    ASSERT_TRUE (p.model().live);
    ASSERT_TRUE (p.loadFile (first));
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_FALSE (p.model().live);
    EXPECT_EQ (p.model().filePath, first.getFullPathName());

    int generation = p.snapshotGeneration.load();
    ASSERT_TRUE (p.loadFile (second));
    EXPECT_EQ (p.edits.undoStack.size(), 2u);
    EXPECT_EQ (p.snapshotGeneration.load(), generation + 1);
    EXPECT_EQ (p.snapshots.current()->model.filePath, second.getFullPathName());

    const auto* audio = p.file.fileBuffer.get();
    p.undo();
    EXPECT_EQ (p.model().filePath, first.getFullPathName());
    EXPECT_FALSE (p.model().live);
    EXPECT_EQ (p.file.fileBuffer.get(), audio);
    EXPECT_EQ (p.file.fileBaseName, "second 120BPM");
    EXPECT_EQ (p.file.fileChops.length, 4000);

    p.undo();
    EXPECT_TRUE (p.model().live);
    EXPECT_TRUE (p.model().filePath.isEmpty());
    EXPECT_EQ (p.file.fileBuffer.get(), audio);
    EXPECT_EQ (p.snapshots.current()->fileBuffer.get(), audio);
}

TEST (FileLoading, NoSnapshotPairsABufferWithAnotherFilesChops)
{
    // One-beat chops of an 8 s file reach 60000 samples; the next file holds 8000.
    TempFolder folder;
    PlimoProcessor p;
    setGrid (p, 3, 16);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("long 120BPM.wav"), constant (2, 64000, 0.3f), 8000.0, 16)));
    ASSERT_EQ (p.file.fileChops.starts[15], 60000);
    // A reader still playing the long file keeps its snapshot alive through the next load.
    SnapshotExchange::ScopedRead stillPlaying (p.snapshots);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("short 120BPM.wav"), constant (2, 8000, 0.3f), 8000.0, 16)));

    int withFile = 0;
    p.snapshots.forEachRetained (
        [&] (const Snapshot* s)
        {
            EXPECT_EQ (s->fileChops.buffer, s->fileBuffer.get());
            if (s->fileBuffer == nullptr)
                return;
            ++withFile;
            const int length = s->fileBuffer->getNumSamples();
            EXPECT_EQ (s->fileChops.length, length);
            for (int k = 0; k < 16; ++k)
            {
                EXPECT_GE (s->fileChops.starts[k], 0) << k;
                EXPECT_LT (s->fileChops.starts[k], length) << "chop " << k << " of a " << length << "-sample buffer";
            }
        });
    EXPECT_EQ (withFile, 2);
}

// Each snapshot shares the audio of its file; a replaced snapshot that nothing reads is
// released at once, so loading file after file (or restoring a project that reloads
// one) never piles up old audio.
TEST (FileLoading, RepeatedLoadsAndRestoresKeepAtMostTwoBuffersAlive)
{
    TempFolder folder;
    PlimoProcessor p;
    std::vector<std::weak_ptr<juce::AudioBuffer<float>>> loaded;
    auto alive = [&loaded]
    {
        int n = 0;
        for (const auto& w : loaded)
            n += w.expired() ? 0 : 1;
        return n;
    };

    for (int i = 0; i < 60; ++i)
    {
        const auto wav = writeWav (folder.file ("take " + juce::String (i) + ".wav"),
                                   constant (2, 16000, 0.1f + 0.01f * (float) i), 8000.0, 16);
        ASSERT_TRUE (p.loadFile (wav));
        loaded.push_back (p.file.fileBuffer);
        p.applyEdit ([i] (pl::Model& m) { m.seed = i; }, true); // undo entries keep models, not audio
        ASSERT_LE (alive(), 2) << "after load " << i;
    }

    juce::MemoryBlock state;
    p.getStateInformation (state);
    for (int i = 0; i < 20; ++i)
    {
        const int generation = p.snapshotGeneration.load();
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.snapshotGeneration.load(), generation + 1) << "a restore publishes once";
        loaded.push_back (p.file.fileBuffer);
        ASSERT_LE (alive(), 2) << "after restore " << i;
    }
    EXPECT_EQ (p.snapshots.retainedCount(), 1u);
}
