// Audio that ends before its header says: every format keeps what really decoded, cut
// where it ends, and none makes up silence for the rest.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testing_support::file_loading;

TEST (FileLoading, AudioThatEndsEarlyIsCutWhereItEnds)
{
    TempFolder folder;
    const double rate = 44100.0;
    const int n = 20000;
    const auto audio = sines (2, n, rate, { 330.0, 441.0 }, 0.3f);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto wavBytes = bytesOf (writeWith (wav, folder.file ("whole.wav"), audio, rate, 16));
    const auto aiffBytes = bytesOf (writeAiff (folder.file ("whole.aif"), audio, rate));
    const auto flacBytes = bytesOf (writeWith (flac, folder.file ("whole.flac"), audio, rate, 16));
    const size_t wavData = findChunk (wavBytes, "data") + 8;
    const size_t aiffData = findChunk (aiffBytes, "SSND") + 16;
    ASSERT_GT (wavData, 8u);
    ASSERT_GT (aiffData, 16u);

    auto cut = [] (juce::MemoryBlock b, size_t size)
    {
        b.setSize (size);
        return b;
    };
    auto patched = [] (juce::MemoryBlock b, size_t at, uint32_t v, bool bigEndian)
    {
        bigEndian ? putBE (b, at, v, 4) : putLE (b, at, v, 4);
        return b;
    };

    // A FLAC file's sample count sits in the last 36 bits of the STREAMINFO fields that
    // follow the 8 bytes of "fLaC" and the block header; its low 32 bits are bytes 22..25.
    constexpr int refused = 0, someButNotAll = -1;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int frames; // expected length
    };
    const Case cases[] = {
        { "cut.wav", cut (wavBytes, wavData + 4 * 5000 + 3), 5000 },
        { "data claims 4 GiB.wav", patched (wavBytes, wavData - 4, 0xfffffff0u, false), n },
        { "cut.aif", cut (aiffBytes, aiffData + 4 * 5000 + 1), 5000 },
        { "sound claims 2 GiB.aif", patched (aiffBytes, aiffData - 12, 0x7ffffff0u, true), n },
        { "cut.flac", cut (flacBytes, flacBytes.getSize() * 6 / 10), someButNotAll },
        { "claims ten times.flac", patched (flacBytes, 22, 10 * n, true), n },
        { "cut in the first frame.flac", cut (flacBytes, 100), refused },
        { "too little.wav", cut (wavBytes, wavData + 4 * 255), refused },
    };

    for (const auto& c : cases)
    {
        const auto f = withBytes (folder.file (c.name), c.bytes);
        PlimoProcessor p;
        const bool loaded = p.loadFile (f);
        EXPECT_EQ (loaded, c.frames != refused) << c.name;
        if (! loaded || c.frames == refused)
            continue;

        const auto& b = *p.file.fileBuffer;
        const int got = b.getNumSamples();
        if (c.frames == someButNotAll)
        {
            EXPECT_GT (got, n / 4) << c.name;
            EXPECT_LT (got, n) << c.name;
        }
        else
        {
            EXPECT_EQ (got, c.frames) << c.name;
        }
        EXPECT_EQ (p.file.fileChops.length, got) << c.name;

        // What is there is the file's audio to its last sample, with the four zeros behind.
        int wrong = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < std::min (got, n); ++i)
                wrong += std::abs (b.getSample (ch, i) - audio.getSample (ch, i)) > 1e-4f ? 1 : 0;
            for (int i = 0; i < pl::guardSamples; ++i)
                EXPECT_EQ (b.getReadPointer (ch)[got + i], 0.0f) << c.name;
        }
        EXPECT_EQ (wrong, 0) << c.name;
    }
}
