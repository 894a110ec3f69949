// How an export treats what already stands under its name, or a missing folder.
#include "ExportTestSupport.h"

using namespace testing_support::exports;

// Junk far longer than either export is written under each name first. A MIDI file under 2000
// bytes, or a WAV under 192000 × 6 + 200 bytes, can only come from replacing that junk, not from
// writing into it. The WAV figure is two loops of 96000 stereo frames at 3 bytes a sample, plus a
// header.
TEST (Export, AnOlderLongerExportIsReplacedNotAppended)
{
    PlimoProcessor p;
    plainPattern (p, "Replace");
    p.hostBpm.store (120.0f);
    const auto midiTarget = exportFolder().getChildFile ("PLIMO_Replace_120BPM.mid");
    writeJunk (midiTarget, 100000);

    const auto midi = p.exportMidi();
    EXPECT_EQ (midi, midiTarget);
    EXPECT_LT (midi.getSize(), 2000);
    EXPECT_EQ (readMidi (midi).notes.size(), 16u);

    // The WAV export needs a captured source, while the MIDI export above worked without one.
    captureOneLoop (p);
    const auto wavTarget = exportFolder().getChildFile ("PLIMO_Replace_120BPM.wav");
    writeJunk (wavTarget, 3000000);

    const auto wav = p.exportWav();
    EXPECT_EQ (wav, wavTarget);
    EXPECT_LT (wav.getSize(), 192000 * 6 + 200);
    auto reader = readWav (wav);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 192000);
}

TEST (Export, AnOldExportThatCannotBeRemovedIsNeitherAppendedToNorReported)
{
    PlimoProcessor p;
    plainPattern (p, "Locked");
    captureOneLoop (p);

    for (const char* name : { "PLIMO_Locked_120BPM.mid", "PLIMO_Locked_120BPM.wav" })
    {
        const auto target = exportFolder().getChildFile (name);
        writeJunk (target, 5000);
        // If neither lock can be set, GTEST_SKIP ends the whole test, so the WAV case is skipped
        // too.
        Undeletable lock (target);
        if (! lock.ok)
            GTEST_SKIP() << "cannot make a file undeletable here";

        const auto result = juce::String (name).endsWith (".mid") ? p.exportMidi() : p.exportWav();
        // The export must not hand back the locked name, and whatever path it does return must not
        // exist as a file.
        EXPECT_NE (result, target) << name;
        EXPECT_FALSE (result.existsAsFile()) << name;
        EXPECT_EQ (target.getSize(), 5000) << name; // the old content, untouched
    }
}

TEST (Export, SomethingUndeletableUnderTheNameIsNotReportedAsTheExport)
{
    PlimoProcessor p;
    plainPattern (p, "Stale");
    captureOneLoop (p);

    for (const char* name : { "PLIMO_Stale_120BPM.mid", "PLIMO_Stale_120BPM.wav" })
    {
        // A folder with content cannot be removed like a file.
        const auto target = exportFolder().getChildFile (name);
        // Clears anything a previous run left, so createDirectory and create start from nothing.
        target.deleteRecursively();
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (target.getChildFile ("keep.txt").create());

        const auto result = juce::String (name).endsWith (".mid") ? p.exportMidi() : p.exportWav();
        EXPECT_FALSE (result.existsAsFile()) << name;
        EXPECT_TRUE (target.isDirectory());
        // The one child is still there, so the export did not empty the folder to take its name.
        EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        target.deleteRecursively();
    }
}

TEST (Export, WithoutAnExportFolderNothingIsWritten)
{
    PlimoProcessor p;
    plainPattern (p, "NoFolder");
    const auto folder = exportFolder();
    folder.deleteRecursively();
    // Makes sure the user folder exists, so the plain file can be written where Export belongs.
    getUserFolder();
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    const auto file = p.exportMidi();
    EXPECT_FALSE (file.existsAsFile());
    // Even when nothing is written, the returned path keeps the name the export would have had.
    EXPECT_EQ (file.getFileName(), "PLIMO_NoFolder_120BPM.mid");
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");

    folder.deleteFile();
    // Once the plain file is gone, the export creates its folder again and writes.
    EXPECT_TRUE (p.exportMidi().existsAsFile());
}
