// Threads meeting in the processor: edits published while the audio thread and other
// readers use snapshots. Run under AddressSanitizer and ThreadSanitizer in CI.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

TEST (Concurrency, EditsPublishedWhileTheAudioThreadPlays)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 256);
    FakePlayHead head;
    head.set (140.0, true, 0.0);
    p.setPlayHead (&head);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double ppq = 0.0;
            while (! stop.load())
            {
                for (int i = 0; i < 256; ++i)
                {
                    const float s = 0.4f * std::sin (0.03f * (float) (blocks.load() * 256 + i));
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                head.set (140.0, true, ppq);
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            finite.store (false);
                ppq += 256.0 / (48000.0 * 60.0 / 140.0);
                blocks.fetch_add (1);
            }
        });

    // A knob drag: hundreds of publications in a row, far more than the history keeps.
    for (int i = 0; i < 2000; ++i)
    {
        p.applyEdit (
            [i] (pl::Model& m)
            {
                m.banks[0][(size_t) (i % 16)].pitch = (float) (i % 25 - 12);
                m.numSteps = 4 + i % 13;
                m.mode = (PlayMode) ((i / 100) % 2);
            },
            false);
    }

    while (blocks.load() < 50)
        std::this_thread::yield();
    stop.store (true);
    audio.join();
    p.setPlayHead (nullptr);

    EXPECT_TRUE (finite.load());
    // Only what a reader still marked at the last publication is left, and that goes with
    // the next one.
    EXPECT_LE (p.snapshots.retainedCount(), 3u);
    p.publishSnapshot();
    EXPECT_LE (p.snapshots.retainedCount(), 2u);
}

// Saves on a host thread while the message thread edits and the audio thread plays: each
// saved block restores to one model as it was published, never a mix of two edits (each
// edit sets a preset name and a seed that belong together).
TEST (Concurrency, StateSavedOnAHostThreadWhileTheModelIsEdited)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> editing { true };
    std::atomic<int> blocksDuringEdits { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (editing.load())
            {
                buffer.clear();
                p.processBlock (buffer, midi);
                blocksDuringEdits.fetch_add (1);
            }
        });

    std::vector<juce::MemoryBlock> saved;
    std::atomic<int> savedCount { 0 };
    std::thread host (
        [&]
        {
            while (editing.load() || saved.size() < 20)
            {
                juce::MemoryBlock block;
                p.getStateInformation (block);
                saved.push_back (std::move (block));
                savedCount.fetch_add (1);
            }
        });

    while (blocksDuringEdits.load() < 5)
        std::this_thread::yield();
    // At least 500 edits, and on until the host has saved ten times meanwhile (a busy
    // machine may hold the host thread back for all of the first 500).
    const int savedBefore = savedCount.load();
    for (int i = 0; i < 500 || (savedCount.load() < savedBefore + 10 && i < 1000000); ++i)
        p.applyEdit (
            [i] (pl::Model& m)
            {
                m.presetName = "Edit " + juce::String (i);
                m.seed = 1000 + i;
            },
            true);
    const int blocksBefore = blocksDuringEdits.load();
    editing.store (false);
    host.join();
    audio.join();

    EXPECT_GT (blocksBefore, 5) << "the audio thread played while the model was edited";
    ASSERT_GE (saved.size(), 20u);
    int edited = 0;
    for (const auto& block : saved)
    {
        PlimoProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        const auto& m = restored.model();
        if (m.presetName == "Perreo Stutter 01")
        {
            EXPECT_EQ (m.seed, 11);
            continue;
        }
        ++edited;
        EXPECT_EQ (m.presetName, "Edit " + juce::String (m.seed - 1000));
    }
    EXPECT_GT (edited, 0) << "some saves overlapped the edits";
}

// The analysis thread and the file's chop computation both publish the detected key; a
// reader sees the root and mode of one estimate, never a root of one with the mode of
// another.
TEST (Concurrency, TheDetectedKeyIsReadAsOnePair)
{
    PlimoProcessor p;
    std::atomic<bool> stop { false };
    std::thread writer (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
                p.storeDetectedKey (i % 2 == 0 ? 0 : 9, i % 2 != 0); // C major, A minor
        });

    int mixed = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const auto key = p.detectedKey();
        mixed += (key.root == 0) == key.minor ? 1 : 0;
    }
    stop.store (true);
    writer.join();
    EXPECT_EQ (mixed, 0);
}
