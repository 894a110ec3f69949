// Loading an audio file as the source: the tempo in its name, the length limits and mono files.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

using namespace testing_support::file_loading;

// The cases expect a tempo only from digits followed directly by "BPM" in any case, with nothing
// but spaces between them. Tempos outside 50 to 220 give 0, so 49 and 300 do but both ends are
// kept. The first match wins, so "120BPM_140BPM" gives 120. Leading zeros are read through, while
// a 20-digit number gives 0.
TEST (FileLoading, TempoFromTheFileName)
{
    TempFolder folder;
    const auto audio = constant (1, 400, 0.2f);
    const std::pair<const char*, double> cases[] = {
        { "Loop 128BPM.wav", 128 },
        { "loop_90bpm.wav", 90 },
        { "Beat 120  BPM.aif", 120 },
        { "Take 5 - 120BPM.wav", 120 },
        { "BPM120.wav", 0 },
        { "Beat_120-BPM.wav", 0 },
        { "Song BPM 120.wav", 0 },
        { "Fast 300BPM.wav", 0 },
        { "Slow 49BPM.wav", 0 },
        { "Edge 220BPM.wav", 220 },
        { "Edge 50BPM.wav", 50 },
        { "120BPM_140BPM.wav", 120 },
        { "loop 94BPM.wav", 94 },
        { "94bpm.wav", 94 },
        { "BPM94.wav", 0 },
        { "Long 00000000000000000000120BPM.wav", 120 },
        { "Huge 99999999999999999999BPM.wav", 0 },
    };

    PlimoProcessor p;
    for (const auto& [name, bpm] : cases)
    {
        const auto file = folder.file (name);
        // Both writers store 16-bit samples, so only the container differs between the ".aif" and
        // ".wav" cases.
        if (file.hasFileExtension ("aif"))
            writeAiff (file, audio, 8000.0);
        else
            writeWav (file, audio, 8000.0, 16);

        // Set to -1 before each load so a tempo left by the previous case cannot pass; every load
        // must write its own value, including 0.
        p.file.fileNameBpm = -1.0;
        ASSERT_TRUE (p.loadFile (file)) << name;
        EXPECT_EQ (p.file.fileNameBpm, bpm) << name;
        EXPECT_EQ (p.file.fileBaseName, file.getFileNameWithoutExtension()) << name;
    }
}

TEST (FileLoading, ShortestFileIs256Samples)
{
    TempFolder folder;
    PlimoProcessor p;
    // 255 and 256 frames sit on either side of the shortest length a load accepts.
    const auto tooShort = writeWav (folder.file ("short.wav"), constant (2, 255, 0.3f), 8000.0, 16);
    const auto justLong = writeWav (folder.file ("enough.wav"), constant (2, 256, 0.3f), 8000.0, 16);

    // A refused load must leave every value Observed records unchanged.
    const Observed before (p);
    EXPECT_FALSE (p.loadFile (tooShort));
    EXPECT_TRUE (Observed (p) == before);

    ASSERT_TRUE (p.loadFile (justLong));
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 256);
    EXPECT_EQ (p.file.fileChops.length, 256);
}

TEST (FileLoading, LongFilesAreCutTo60SecondsWithFourZerosBehind)
{
    TempFolder folder;
    PlimoProcessor p;
    const int rate = 8000;
    // At 8000 Hz, 61 s is 488000 frames, which must be cut to 480000; negating channel 1 makes a
    // channel swap show at the last kept frame.
    auto audio = constant (2, 61 * rate, 0.25f);
    audio.applyGain (1, 0, audio.getNumSamples(), -1.0f);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("long.wav"), audio, rate, 16)));

    const auto& b = *p.file.fileBuffer;
    const int n = 60 * rate;
    ASSERT_EQ (b.getNumSamples(), n);
    ASSERT_EQ (b.getNumChannels(), 2);
    EXPECT_NEAR (b.getSample (0, n - 1), 0.25f, 1e-4f);
    EXPECT_NEAR (b.getSample (1, n - 1), -0.25f, 1e-4f);
    EXPECT_EQ (p.file.fileSampleRate, 8000.0);
    EXPECT_EQ (p.file.fileChops.length, n);
    // The storage runs on for four silent samples per channel.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (b.getReadPointer (ch)[n + i], 0.0f) << ch << " " << i;
}

TEST (FileLoading, MonoFilesPlayOnBothChannels)
{
    TempFolder folder;
    PlimoProcessor p;
    juce::AudioBuffer<float> audio (1, 1000);
    // The ramp runs from -0.25 to 0.24 and repeats every 50 samples. A 32-bit file keeps these
    // exactly, so the copies are compared for exact equality.
    for (int i = 0; i < 1000; ++i)
        audio.setSample (0, i, (float) (i % 50) / 100.0f - 0.25f);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("mono.wav"), audio, 8000.0, 32)));

    const auto& b = *p.file.fileBuffer;
    ASSERT_EQ (b.getNumChannels(), 2);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (b.getSample (0, i), audio.getSample (0, i)) << i;
        ASSERT_EQ (b.getSample (1, i), audio.getSample (0, i)) << i;
    }
}
