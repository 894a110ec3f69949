// The audio file named in a restored state: reloaded with the stored source, kept when
// missing, never opened from a relative or foreign path.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using testing_support::TempFolder;
using namespace testing_support::state;

namespace
{
// The fixed seed 7 gives the same noise on every run. Each sample is (nextFloat() - 0.5) * 0.5, so
// it lies in [-0.25, 0.25).
juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random r (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, (r.nextFloat() - 0.5f) * 0.5f);
    return audio;
}
} // namespace

//==============================================================================
TEST (State, StoredFileIsReloadedWithTheStoredSource)
{
    TempFolder temp;
    const auto wav = testing_support::writeWav (temp.file ("Loop 100BPM.wav"), noise (2, 48000), 48000.0);

    PlimoProcessor p;
    // A single restore sets the absolute path, the live flag, the division and the step count, so
    // the test sees how these combine.
    restore (p, editedState (p,
                             [&] (juce::XmlElement& e)
                             {
                                 e.setAttribute ("file", wav.getFullPathName());
                                 e.setAttribute ("live", 1);
                                 e.setAttribute ("div", 2);
                                 e.setAttribute ("steps", 8);
                             }));

    ASSERT_NE (p.file.fileBuffer, nullptr);
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 48000);
    EXPECT_TRUE (p.model().live);
    EXPECT_EQ (p.model().filePath, wav.getFullPathName());
    EXPECT_EQ (p.model().division, 2);
    // The stored step count of 8 becomes the chop count of the reloaded file.
    EXPECT_EQ (p.file.fileChops.numChops, 8);
    // A restore that loads its file leaves exactly one undo entry, equal to the restored model.
    // The restores in the other tests here leave the stack empty.
    ASSERT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_EQ (p.edits.undoStack[0], p.model());
    // The published snapshot carries both the restored model and the same buffer pointer, so the
    // audio side sees the file and the model together.
    EXPECT_EQ (p.snapshots.current()->model, p.model());
    EXPECT_EQ (p.snapshots.current()->fileBuffer, p.file.fileBuffer);
}

TEST (State, MissingFileKeepsThePathAndTheAudioLoadedBefore)
{
    TempFolder temp;
    const auto wav = testing_support::writeWav (temp.file ("first.wav"), noise (2, 24000), 48000.0);

    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (wav));
    // Copies of the buffer pointer and of the chop table taken before the restore, so they can be
    // compared with the state after it.
    const auto buffer = p.file.fileBuffer;
    const auto chops = p.file.fileChops;
    const auto missing = temp.file ("gone.wav").getFullPathName();

    restore (p, editedState (p,
                             [&] (juce::XmlElement& e)
                             {
                                 e.setAttribute ("file", missing);
                                 // Setting steps to 5 would re-chop the file if it were reloaded.
                                 // Unchanged chops show that the old audio and its slicing were
                                 // left alone.
                                 e.setAttribute ("steps", 5);
                             }));

    EXPECT_EQ (p.model().filePath, missing);
    // Unlike a successful file reload, a restore whose file is missing leaves no undo entry.
    EXPECT_TRUE (p.edits.undoStack.empty());
    EXPECT_EQ (p.file.fileBuffer, buffer);
    EXPECT_EQ (p.file.fileChops.numChops, chops.numChops);
    // Compares the whole fixed-size starts array byte by byte, not only the chops in use.
    EXPECT_EQ (std::memcmp (p.file.fileChops.starts, chops.starts, sizeof (chops.starts)), 0);
}

TEST (State, RelativeAndForeignPathsAreNotOpened)
{
    TempFolder temp;
    const auto previous = juce::File::getCurrentWorkingDirectory();
    temp.folder.setAsCurrentWorkingDirectory();

    // Files that a path resolved against the working folder would find.
    testing_support::writeWav (temp.file ("loop.wav"), noise (2, 24000), 48000.0);
    testing_support::writeWav (temp.file ("C:\\Samples\\loop.wav"), noise (2, 24000), 48000.0);
    ASSERT_TRUE (temp.file ("C:\\Samples\\loop.wav").existsAsFile());

    PlimoProcessor p;
    // Tries a bare name, a dot-relative path, a drive-letter path and a UNC-style path. Each one
    // is kept as text in the model but never loaded, and leaves no undo entry.
    for (const char* path : { "loop.wav", "./loop.wav", "C:\\Samples\\loop.wav", "\\\\server\\share\\loop.wav" })
    {
        restore (p, editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("file", path); }));
        EXPECT_EQ (p.model().filePath, path);
        EXPECT_EQ (p.file.fileBuffer, nullptr) << path;
        EXPECT_TRUE (p.edits.undoStack.empty()) << path;
    }

    previous.setAsCurrentWorkingDirectory();
}
