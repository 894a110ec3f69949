// Damaged, cut and poisoned files: a refused load changes nothing, and bad samples are tamed.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace testing_support::file_loading;

TEST (FileLoading, BadInputChangesNothing)
{
    // Each refused case below is checked against the state this first good load leaves, so the
    // processor must hold real audio and a name-derived tempo before the loop runs.
    TempFolder folder;
    PlimoProcessor p;
    // Two channels of 10000 samples at 0.3, 16-bit at 8 kHz; the "100BPM" in the name is what the
    // final checks expect to survive every refused load.
    const auto good = writeWav (folder.file ("good 100BPM.wav"), constant (2, 10000, 0.3f), 8000.0, 16);
    ASSERT_TRUE (p.loadFile (good));
    const auto goodBytes = bytesOf (good);
    // Offsets are taken from the chunk ID, so the WAV fmt fields sit at fixed distances from it:
    // channel count at +10, sample rate at +12 and bits per sample at +22.
    const size_t fmt = findChunk (goodBytes, "fmt ");
    const size_t data = findChunk (goodBytes, "data");
    ASSERT_GT (fmt, 0u);
    ASSERT_GT (data, fmt);

    // Builds each damaged file from a fresh copy of the good bytes, so one patch never leaks into
    // the next case.
    auto patched = [&] (const char* name, std::function<void (juce::MemoryBlock&)> change)
    {
        juce::MemoryBlock bytes (goodBytes);
        change (bytes);
        const auto f = folder.file (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    const auto text = folder.file ("text.wav");
    text.replaceWithText ("RIFF? no, just some words in a file named like audio.");
    const auto empty = folder.file ("empty.wav");
    empty.create();
    const auto directory = folder.file ("folder.wav");
    directory.createDirectory();
    const auto plainDirectory = folder.file ("plain");
    plainDirectory.createDirectory();

    // Keeping 1000 data bytes leaves 250 stereo 16-bit frames, fewer than the 255 of "tiny.wav",
    // which is itself refused. The cut header stops just before the channel count. The ".txt" case
    // holds the good WAV bytes untouched, so only its extension can refuse it. The default
    // juce::File has no path at all.
    const juce::File cases[] = {
        text,
        empty,
        patched ("header-cut.wav", [&] (juce::MemoryBlock& b) { b.setSize (fmt + 10); }),
        patched ("data-cut.wav", [&] (juce::MemoryBlock& b) { b.setSize (data + 8 + 1000); }),
        patched ("data-gone.wav", [&] (juce::MemoryBlock& b) { b.setSize (data + 8); }),
        patched ("no-channels.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 10, 0, 2); }),
        patched ("zero-rate.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 0, 4); }),
        patched ("huge-rate.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 0xFFFFFFFFu, 4); }),
        patched ("too-fast.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 2000000u, 4); }),
        patched ("zero-bits.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 22, 0, 2); }),
        writeWav (folder.file ("tiny.wav"), constant (2, 255, 0.3f), 8000.0, 16),
        folder.file ("missing.wav"),
        directory,
        plainDirectory,
        juce::File(),
        juce::File ("./plimo-no-such-file.wav"),
        patched ("wrong-extension.txt", [] (juce::MemoryBlock&) {}),
    };

    // Every case must fail and leave the observable state exactly as it was before the call.
    for (const auto& f : cases)
    {
        const Observed before (p);
        EXPECT_FALSE (p.loadFile (f)) << f.getFullPathName();
        EXPECT_TRUE (Observed (p) == before) << f.getFullPathName();
    }
    // Tempo and base name still come from the first file, so no failed load cleared or overwrote
    // them.
    EXPECT_EQ (p.file.fileBaseName, "good 100BPM");
    EXPECT_EQ (p.file.fileNameBpm, 100.0);
}

TEST (FileLoading, TruncatedCompressedFilesNeverCrash)
{
    TempFolder folder;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto audio = sines (2, 44100, 44100.0, { 330.0, 440.0 }, 0.3f);
    const auto flacFile = writeWith (flac, folder.file ("whole.flac"), audio, 44100.0, 16);
    const auto oggFile = writeWith (ogg, folder.file ("whole.ogg"), audio, 44100.0, 16, 4);

    PlimoProcessor p;
    for (const auto& source : { flacFile, oggFile })
    {
        const auto bytes = bytesOf (source);
        // Cuts at 4 and 40 bytes stop inside the stream header; a third and all but 7 bytes cut
        // the audio itself.
        for (size_t keep : { (size_t) 4, (size_t) 40, bytes.getSize() / 3, bytes.getSize() - 7 })
        {
            // The source's extension is kept so the format is still picked from the name.
            const auto cut = folder.file ("cut" + juce::String ((int) keep) + source.getFileExtension());
            cut.replaceWithData (bytes.getData(), keep);
            const Observed before (p);
            // A cut compressed file may load partly or be refused; either is fine, but a load must
            // be sane and a refusal must change nothing.
            if (p.loadFile (cut))
            {
                const auto& b = *p.file.fileBuffer;
                EXPECT_TRUE (allFinite (b)) << cut.getFileName();
                // The chops must point at the buffer just loaded, not at one left from an earlier
                // file.
                EXPECT_EQ (p.file.fileChops.buffer, p.file.fileBuffer.get());
                // What loads is what decoded: no silence made up where the file ends.
                const int n = juce::jmin (b.getNumSamples(), audio.getNumSamples());
                EXPECT_LE (b.getNumSamples(), audio.getNumSamples()) << cut.getFileName();
                const int tail = juce::jmin (n, 1024);
                // Silence padded onto the end would drag the level of the last 1024 samples toward
                // 0, well away from the original's level at the same place.
                EXPECT_NEAR (b.getRMSLevel (0, n - tail, tail), audio.getRMSLevel (0, n - tail, tail), 0.05f)
                    << cut.getFileName();
            }
            else
            {
                EXPECT_TRUE (Observed (p) == before) << cut.getFileName();
            }
        }
    }
}

// A float file may hold NaN, infinities and absurd values: they are tamed at load, so the
// voices' filters and the reverb never see them. Beyond +12 dBFS (4) a sample is damage
// and held there; louder audio up to that is kept as it is.
TEST (FileLoading, NonFiniteAndHugeSamplesInAFloatFileAreTamed)
{
    TempFolder folder;
    auto audio = constant (2, 24000, 0.25f);
    struct Value
    {
        int channel, at;
        float stored, loaded;
    };
    // NaN and both infinities become 0; 3.0e38, 948 and -4.5 are held at ±4; 3.9 and -1.5 lie
    // within ±4 and stay as stored.
    const Value values[] = {
        { 0, 100, std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { 1, 200, std::numeric_limits<float>::infinity(), 0.0f },
        { 0, 300, -std::numeric_limits<float>::infinity(), 0.0f },
        { 1, 400, 3.0e38f, 4.0f },
        { 0, 500, -2.0e30f, -4.0f },
        { 1, 600, 948.0f, 4.0f },
        { 0, 700, -4.5f, -4.0f },
        { 1, 800, 3.9f, 3.9f },
        { 0, 900, -1.5f, -1.5f },
    };
    for (const auto& v : values)
        audio.setSample (v.channel, v.at, v.stored);
    PlimoProcessor p;
    // Writing 32 bits keeps the poisoned values as floats in the file.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("poisoned 120BPM.wav"), audio, 48000.0, 32)));

    const auto& loaded = *p.file.fileBuffer;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loaded.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (loaded.getSample (ch, i)) && std::abs (loaded.getSample (ch, i)) <= 4.0f)
                << ch << " " << i;
    for (const auto& v : values)
        EXPECT_EQ (loaded.getSample (v.channel, v.at), v.loaded) << v.channel << " " << v.at;
    // The neighbour of the NaN keeps its 0.25, so only the bad sample itself is replaced.
    EXPECT_EQ (loaded.getSample (0, 101), 0.25f);

    // With "espacio" fully up, the processing chain runs on the loaded audio before the blocks are
    // checked.
    p.parameters.getParameter ("espacio")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (48000.0, 512);
    bool finite = true;
    processBlocks (p, 100, 512, {}, nullptr);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Twenty more blocks are rendered; once any block holds a non-finite sample, finite stays
    // false.
    for (int b = 0; b < 20; ++b)
    {
        block.clear();
        p.processBlock (block, midi);
        finite = finite && allFinite (block);
    }
    EXPECT_TRUE (finite);
}
