// Cutting a loaded file into chops: the tempo fitted to the host, grid chops and transient chops.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support::file_loading;

TEST (FileLoading, TempoFittedToTheHostWhenTheNameHasNone)
{
    // One-beat steps show the tempo: a chop is 60 / BPM seconds long.
    struct Case
    {
        double seconds;
        float host;
        double bpm;
    };
    const Case cases[] = {
        { 2.0, 120.0f, 120.0 },       // 4 beats
        { 7.0, 120.0f, 960.0 / 7.0 }, // 14 beats, rounded to 16
        { 0.2, 120.0f, 300.0 },       // 0 beats count as 1
        { 5.0, 120.0f, 144.0 },       // 10 beats: 2.5 bars round away from zero to 3
        { 1.0, 150.0f, 180.0 },       // 2.5 beats round to 3
        { 3.0, 40.0f, 60.0 },         // host below 60 counts as 60
        { 1.5, 250.0f, 160.0 },       // host above 200 counts as 200
    };

    TempFolder folder;
    PlimoProcessor p;
    setGrid (p, 3, 16);
    int index = 0;
    for (const auto& c : cases)
    {
        const int n = (int) std::lround (c.seconds * 8000.0);
        const auto file =
            writeWav (folder.file ("host" + juce::String (index++) + ".wav"), constant (2, n, 0.3f), 8000.0, 16);
        p.hostBpm.store (c.host);
        ASSERT_TRUE (p.loadFile (file));
        EXPECT_EQ (p.file.fileNameBpm, 0.0);
        const double stepLen = 60.0 / c.bpm * 8000.0;
        EXPECT_NEAR (p.file.fileChops.lengths[0], stepLen, 1.0) << c.seconds << " s at " << c.host;
        EXPECT_EQ (p.file.fileChops.starts[0], 0);
        EXPECT_NEAR (p.file.fileChops.starts[1], std::fmod (stepLen, n), 1.0) << c.seconds << " s at " << c.host;
    }
}

TEST (FileLoading, GridChopsStartAtTheAudioAndWrap)
{
    // 120 BPM from the name, 1/16 steps at 8 kHz: 1000 samples per step.
    struct Case
    {
        const char* what;
        int silentUntil;
        int start;
    };
    const Case cases[] = {
        { "audio from 3000: 5 ms earlier", 3000, 2960 },
        { "start exactly at half is kept", 8040, 8000 },
        { "start after half: from the top", 8041, 0 },
        { "audio from sample 10: clamped at 0", 10, 0 },
    };

    TempFolder folder;
    PlimoProcessor p;
    setGrid (p, 1, 8);
    const int n = 16000;
    for (const auto& c : cases)
    {
        auto audio = constant (2, n, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::clear (audio.getWritePointer (ch), c.silentUntil);
            // Quiet material under 1 % of the peak does not count as the start.
            for (int i = 0; i < c.silentUntil; i += 2)
                audio.setSample (ch, i, 0.0049f);
        }
        ASSERT_TRUE (p.loadFile (writeWav (folder.file ("grid 120BPM.wav"), audio, 8000.0, 32)));

        const int span = n - c.start;
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_EQ (p.file.fileChops.starts[k], c.start + (k * 1000) % span) << c.what << " chop " << k;
            EXPECT_EQ (p.file.fileChops.lengths[k], 1000) << c.what << " chop " << k;
        }
        EXPECT_EQ (p.file.fileChops.numChops, 8);
        EXPECT_EQ (p.file.fileChops.buffer, p.file.fileBuffer.get());
    }

    // A silent file is chopped from sample 0, untuned.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("silent 120BPM.wav"), constant (2, n, 0.0f), 8000.0, 16)));
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (p.file.fileChops.starts[k], k * 1000);
        EXPECT_EQ (p.file.fileChops.tuning[k], 0.0f);
    }
}

TEST (FileLoading, TransientChopsFollowTheBursts)
{
    // Bursts of four frames at frames 4, 20 and 40; 8 steps; 1000-sample steps at 8 kHz.
    const int n = 14150;
    auto audio = constant (2, n, 0.0f);
    for (int frame : { 4, 20, 40 })
        for (int i = frame * 256; i < (frame + 4) * 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, (i % 2) == 0 ? 0.4f : -0.4f);

    TempFolder folder;
    PlimoProcessor p;
    setGrid (p, 6, 8);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("hits 120BPM.wav"), audio, 8000.0, 32)));

    // 0 first (the first onset is past 30 ms), then the frame before each rise; the rest
    // continue the step grid without the start-of-audio offset, wrapping at the end.
    const int starts[16] = { 0,    768,  4864,  9984,  4000,  5000,  6000,  7000,
                             8000, 9000, 10000, 11000, 12000, 13000, 14000, 850 };
    // Up to the next start, cut to 4 steps, never under 256.
    const int lengths[16] = { 768,  4000, 4000, 4000, 4000, 4000, 4000, 4000,
                              4000, 4000, 4000, 3150, 2150, 1150, 256,  4000 };
    for (int g = 0; g < 16; ++g)
    {
        EXPECT_EQ (p.file.fileChops.starts[g], starts[g]) << g;
        EXPECT_EQ (p.file.fileChops.lengths[g], lengths[g]) << g;
    }
    EXPECT_EQ (p.file.fileChops.numChops, 8);
}
