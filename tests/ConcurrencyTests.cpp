// Threads meeting in the processor: edits published while the audio thread and other
// readers use snapshots. Run under AddressSanitizer and ThreadSanitizer in CI.
#include "PlimoProcessor.h"
#include "TestHelpers.h"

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

    std::thread audio ([&]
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
        p.applyEdit ([i] (pl::Model& m)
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
    EXPECT_LE (p.snapshots.retainedCount(), 50u);
}

TEST (Concurrency, StateSavedOnAHostThreadWhileTheModelIsEdited)
{
    PlimoProcessor p;
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::atomic<bool> allValid { true };

    std::thread host ([&]
    {
        while (! stop.load() || saves.load() < 20)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            if (block.getSize() < 16)
                allValid.store (false);
            saves.fetch_add (1);
        }
    });

    for (int i = 0; i < 500; ++i)
        p.applyEdit ([i] (pl::Model& m) { m.presetName = "Edit " + juce::String (i); m.seed = i; }, true);

    stop.store (true);
    host.join();
    EXPECT_TRUE (allValid.load());
    EXPECT_GE (saves.load(), 20);
}
