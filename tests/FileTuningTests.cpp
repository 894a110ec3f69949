// The key of a loaded file and the tuning of its chops, and how key edits retune them.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace testing_support::file_loading;

// Loads the same tone at two tempos that put the first chop just under and just over 512 samples,
// so chop length is the only thing that changes whether chops get tuned.
TEST (FileLoading, ChopsOf512SamplesOrFewerAreNotTuned)
{
    // A 225 Hz tone at 5 kHz is pitched in any chop of 450 samples or more; the manual
    // key A minor puts it between A and B, so a tuned chop gets a clear offset.
    TempFolder folder;
    // Two channels of 5000 samples at 5 kHz; channel 0 is copied out as mono so the pitch
    // estimator can be checked on it directly.
    const auto audio = sines (2, 5000, 5000.0, { 225.0 }, 0.5f);
    std::vector<float> mono (audio.getReadPointer (0), audio.getReadPointer (0) + 5000);
    // Checks the precondition first: if a 506-sample frame had no pitch, the zero tunings after
    // the 74 BPM load would prove nothing about the length rule.
    ASSERT_GT (estimateSamplePitch (mono.data(), 506, 5000.0), 0.0) << "the 506-sample chop would have a pitch";

    PlimoProcessor p;
    setGrid (p, 0, 16);
    // The manual key is set before any file is loaded, so both loads are tuned against A minor and
    // not against a key estimated from the tone.
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.autoKey = false;
            m.keyRoot = 9;
            m.keyMinor = true;
        },
        false);

    // 1/32 steps: 37500 / BPM samples.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("tone 74BPM.wav"), audio, 5000.0, 32))); // 506 samples
    // At 74 BPM a 1/32 step is 37500 / 74 = 506.76 samples, and the chop takes the whole part,
    // 506.
    ASSERT_EQ (p.file.fileChops.lengths[0], 506);
    // None of the 16 chops may carry an offset at this length, not just the first.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.file.fileChops.tuning[j], 0.0f) << j;

    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("tone 73BPM.wav"), audio, 5000.0, 32))); // 513 samples
    // At 73 BPM the step is 37500 / 73 = 513.70 samples, so the chop is 513, just past the 512
    // limit.
    ASSERT_EQ (p.file.fileChops.lengths[0], 513);
    EXPECT_NE (p.file.fileChops.tuning[0], 0.0f);
    // The offset must match the A minor tuning exactly; the bound on the next line keeps a
    // near-zero value from passing as a real pull.
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 9, true));
    EXPECT_LT (p.file.fileChops.tuning[0], -0.3f);
}

// With automatic key on, the key detected in the file replaces the model's key for tuning; with it
// off, a stored detected key is kept and the model's key is used.
TEST (FileLoading, AutomaticKeyPublishesTheFileKey)
{
    TempFolder folder;
    // A C major triad, long enough for the key estimate.
    const auto chord = writeWav (folder.file ("chord 120BPM.wav"),
                                 sines (2, 16000, 8000.0, { 261.63, 329.63, 392.0 }, 0.2f), 8000.0, 32);

    {
        PlimoProcessor p;
        p.applyEdit (
            [] (pl::Model& m)
            {
                // The model names F# major (root 6), but autoKey is on, so the C major triad in
                // the file should win.
                m.autoKey = true;
                m.keyRoot = 6;
                m.keyMinor = false;
                m.division = 3;
            },
            false);
        ASSERT_TRUE (p.loadFile (chord));
        // The triad is detected as root 0, major, and each chop is tuned to C major, not to the
        // model's root 6.
        EXPECT_EQ (p.detectedKey().root, 0);
        EXPECT_FALSE (p.detectedKey().minor);
        for (int j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (p.file.fileChops.tuning[j], expectedTuning (p, j, 0, false)) << j;
    }
    {
        // Manual key: the detected key is left alone and the chops follow the model's key.
        PlimoProcessor p;
        p.applyEdit (
            [] (pl::Model& m)
            {
                m.autoKey = false;
                m.keyRoot = 6;
                m.keyMinor = false;
                m.division = 3;
            },
            false);
        // Stores root 5 minor as the detected key before loading; with autoKey off, the load must
        // leave it unchanged.
        p.storeDetectedKey (5, true);
        ASSERT_TRUE (p.loadFile (chord));
        EXPECT_EQ (p.detectedKey().root, 5);
        EXPECT_TRUE (p.detectedKey().minor);
        for (int j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (p.file.fileChops.tuning[j], expectedTuning (p, j, 6, false)) << j;
    }
}

// A file too short for a key estimate, under automatic key, tunes to A minor rather than to the
// model's key or a stored detected key.
TEST (FileLoading, NoKeyFoundMeansAMinorWithAutomaticKey)
{
    // Under 4096 samples there is no chroma and so no key: A minor, not the model's key.
    TempFolder folder;
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.autoKey = true;
            m.keyRoot = 6;
            m.keyMinor = false;
            m.division = 3;
        },
        false);
    // Seeds the detected key with root 5 and keeps its current mode, so the check below shows that
    // a file with no key does not overwrite the stored key.
    p.storeDetectedKey (5, p.detectedKey().minor);
    ASSERT_TRUE (p.loadFile (tone));
    EXPECT_EQ (p.detectedKey().root, 5);
    // Guards the test: if the two keys tuned chop 0 the same way, the next check could not tell
    // which key was applied.
    ASSERT_NE (expectedTuning (p, 0, 9, true), expectedTuning (p, 0, 6, false)) << "the keys must tune differently";
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 9, true));
}

// Each key edit made through applyEdit with true must retune the loaded file and publish the new
// tuning everywhere it is read.
TEST (FileLoading, ChangingTheKeyRetunesTheFile)
{
    TempFolder folder;
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.autoKey = false;
            m.keyRoot = 9;
            m.keyMinor = true;
            m.division = 3;
        },
        false);
    ASSERT_TRUE (p.loadFile (tone));
    // The three reference tunings are worked out once, while the file is loaded, and reused as the
    // expected values of the steps.
    const float aMinor = expectedTuning (p, 0, 9, true);
    const float fSharpMajor = expectedTuning (p, 0, 6, false);
    const float aMajor = expectedTuning (p, 0, 9, false);
    ASSERT_NE (aMinor, fSharpMajor);
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], aMinor);

    // Each step pairs a label for failure messages with a model edit and the tuning expected for
    // chop 0 afterwards.
    struct Step
    {
        const char* what;
        std::function<void (pl::Model&)> edit;
        float expected;
    };
    // The steps run in order, each editing the model the previous one left. Root 6 major gives F#
    // major. Turning autoKey on finds no key in the short file and falls back to A minor. Turning
    // it off returns to F# major. Root 9 alone keeps major, giving A major. Setting minor then
    // gives A minor.
    const Step steps[] = {
        { "root",
          [] (pl::Model& m)
          {
              m.keyRoot = 6;
              m.keyMinor = false;
          },
          fSharpMajor },
        { "automatic key on (no key in the file)", [] (pl::Model& m) { m.autoKey = true; }, aMinor },
        { "automatic key off", [] (pl::Model& m) { m.autoKey = false; }, fSharpMajor },
        { "root only", [] (pl::Model& m) { m.keyRoot = 9; }, aMajor },
        { "mode only", [] (pl::Model& m) { m.keyMinor = true; }, aMinor },
    };
    for (const auto& s : steps)
    {
        // The generation is read before each edit so the check below can require exactly one new
        // snapshot per edit.
        const int generation = p.snapshotGeneration.load();
        // Passing true makes the edit recompute the chops, so the key change reaches the loaded
        // file.
        p.applyEdit (s.edit, true);
        EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], s.expected) << s.what;
        // The same tuning must appear in the file, the current snapshot and the display values, so
        // none of them can fall behind.
        EXPECT_FLOAT_EQ (p.snapshots.current()->fileChops.tuning[0], s.expected) << s.what;
        EXPECT_FLOAT_EQ (p.displayTuning[0].load(), s.expected) << s.what;
        EXPECT_EQ (p.snapshotGeneration.load(), generation + 1) << s.what;
    }
}

// Once live is enabled, key edits still retune the file's chops but leave displayTuning as it was.
TEST (FileLoading, DisplayTuningIsLeftAloneWhileLiveIsOn)
{
    TempFolder folder;
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.autoKey = false;
            m.division = 3;
        },
        false);
    ASSERT_TRUE (p.loadFile (tone)); // the file is the source: the editor shows its tuning
    ASSERT_NE (p.file.fileChops.tuning[0], 0.0f);
    // Before live is on, the display mirrors the file's tuning for every chop.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.displayTuning[j].load(), p.file.fileChops.tuning[j]) << j;

    p.enableLive();
    // A marker value stored in every display slot, so any write by the retune below would show up.
    for (auto& t : p.displayTuning)
        t.store (0.125f);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.keyRoot = 6;
            m.keyMinor = false;
        },
        true); // recomputes the chops
    // The chops still follow the new F# major key even with live on.
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 6, false));
    // Every slot still holds the marker, so the retune did not touch the display.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.displayTuning[j].load(), 0.125f) << j;
}
