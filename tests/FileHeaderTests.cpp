// Files no real recording is: refused before JUCE's readers see them, at once, from the
// chooser and from a state alike, changing nothing.
#include "FileTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

using namespace testing_support::file_loading;

namespace
{
// The result of reading a file on a thread of its own.
struct TimedRead
{
    bool returned = false; // false: still reading after a minute, given up on
    bool refused = false;
    double cpuSeconds = 0.0; // the reading thread's own CPU time
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Some of these files send JUCE's readers into an endless loop: the read runs on a thread
// of its own, and one that has not come back after a minute (a correct build takes
// milliseconds) is left running and counted as hung.
TimedRead readOnAThread (const juce::File& file)
{
    struct Shared
    {
        std::mutex lock;
        std::condition_variable done;
        TimedRead result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread reader (
        [shared, file]
        {
            const double t0 = threadCpuSeconds();
            const bool refused = FileSource::readAudio (file).buffer == nullptr;
            const double cpu = threadCpuSeconds() - t0;
            const std::lock_guard<std::mutex> l (shared->lock);
            shared->result = { true, refused, cpu };
            shared->done.notify_all();
        });

    std::unique_lock<std::mutex> l (shared->lock);
    if (! shared->done.wait_for (l, std::chrono::seconds (60), [&] { return shared->result.returned; }))
    {
        reader.detach();
        return {};
    }
    const auto result = shared->result;
    l.unlock();
    reader.join();
    return result;
}

juce::MemoryBlock zeros (size_t n)
{
    return juce::MemoryBlock (n, true);
}

// A WAV file's chunks as an RF64 file: the RIFF and data sizes 0xFFFFFFFF, the real ones
// in a "ds64" chunk, or the data size given there.
juce::MemoryBlock asRf64 (const juce::MemoryBlock& riff, int64_t dataSize = -1)
{
    const size_t data = findChunk (riff, "data");
    const auto* bytes = static_cast<const char*> (riff.getData());
    const auto realSize = juce::ByteOrder::littleEndianInt (bytes + data + 4);
    const auto total = (uint64_t) riff.getSize() + 36;
    juce::MemoryBlock ds64 (28, true);
    putLE (ds64, 0, (uint32_t) (total - 8), 4); // the sizes' high words stay 0
    putLE (ds64, 8, dataSize >= 0 ? (uint32_t) dataSize : realSize, 4);

    juce::MemoryBlock out ("RF64\xff\xff\xff\xffWAVE", 12);
    const auto ds64Chunk = chunk ("ds64", ds64, false);
    out.append (ds64Chunk.getData(), ds64Chunk.getSize());
    out.append (bytes + 12, riff.getSize() - 12);
    putLE (out, data + 36 + 4, 0xffffffffu, 4);
    return out;
}
} // namespace

TEST (FileLoading, HeadersNoRecordingHasAreRefusedAtOnce)
{
    TempFolder folder;
    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("good.wav"), constant (2, 10000, 0.3f), 8000.0, 16)));

    // Other formats' channels are counted by their reader, before any sample is read.
    juce::OggVorbisAudioFormat ogg;
    const auto manyChannels =
        bytesOf (writeWith (ogg, folder.file ("many.ogg"), constant (65, 2000, 0.1f), 48000.0, 16, 4));
    ASSERT_GT (manyChannels.getSize(), 0u);

    // A big chunk claim only costs time when the reader believes it: a bext chunk of
    // 2 GiB made JUCE's reader build a 2 GiB string. Each claim lies before the format
    // chunk, where JUCE parses it first.
    const juce::MemoryBlock adtl ("adtl", 4);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "3000 channels.wav", rawWav (3000, 300) },
        { "65 channels.wav", rawWav (65, 300) },
        { "12 bits.wav", rawWav (2, 2000, {}, 12) },
        { "bext of 2 GiB.wav", rawWav (2, 2000, chunk ("bext", zeros (602), false, 0x7fffffff)) },
        { "smpl of 4 GiB.wav", rawWav (2, 2000, chunk ("smpl", zeros (36), false, 0xfffffff0)) },
        { "LIST past the end.wav", rawWav (2, 2000, chunk ("LIST", adtl, false, 0x10000000)) },
        { "3000 channels.aif", rawAiff (3000, 300) },
        { "65 channels.aif", rawAiff (65, 300) },
        { "chunk past the end.aif", rawAiff (2, 2000, chunk ("APPL", zeros (16), true, 0x7ffffff0)) },
        { "3000 channels rf64.wav", asRf64 (rawWav (3000, 300)) },
        { "no data rf64.wav", asRf64 (rawWav (2, 2000), 0) },
        { "65 channels.ogg", manyChannels },
    };

    for (const auto& c : cases)
    {
        const auto f = withBytes (folder.file (c.name), c.bytes);
        const auto read = readOnAThread (f);
        ASSERT_TRUE (read.returned) << c.name << ": the reader hung";
        EXPECT_TRUE (read.refused) << c.name;
        EXPECT_LT (read.cpuSeconds, 2.0) << c.name;

        const Observed before (p);
        EXPECT_FALSE (p.loadFile (f)) << c.name;
        EXPECT_TRUE (Observed (p) == before) << c.name;

        // From a state the rest is restored and the file counts as missing.
        testing_support::state::restore (p, testing_support::state::editedState (p,
                                                                                 [&] (juce::XmlElement& e)
                                                                                 {
                                                                                     e.setAttribute (
                                                                                         "file", f.getFullPathName());
                                                                                     e.setAttribute ("steps", 5);
                                                                                 }));
        EXPECT_EQ (p.model().filePath, f.getFullPathName()) << c.name;
        EXPECT_EQ (p.model().numSteps, 5) << c.name;
        EXPECT_TRUE (p.edits.undoStack.empty()) << c.name;
        EXPECT_EQ (p.file.fileBuffer.get(), before.buffer) << c.name;
        p.applyEdit ([] (pl::Model& m) { m.numSteps = 16; }, false);
    }

    // What real recordings have still loads: 64 channels, a chunk of its own size.
    struct Usable
    {
        const char* name;
        juce::MemoryBlock bytes;
        int frames;
    };
    const Usable usable[] = {
        { "64 channels.wav", rawWav (64, 300), 300 },
        { "64 channels.aif", rawAiff (64, 300), 300 },
        { "64 channels.ogg",
          bytesOf (writeWith (ogg, folder.file ("64.ogg"), constant (64, 2000, 0.1f), 48000.0, 16, 4)), 2000 },
        { "bext that fits.wav", rawWav (2, 2000, chunk ("bext", zeros (602), false)), 2000 },
        { "chunk that fits.aif", rawAiff (2, 2000, chunk ("APPL", zeros (16), true)), 2000 },
        { "rf64.wav", asRf64 (rawWav (2, 2000)), 2000 },
    };
    for (const auto& c : usable)
    {
        ASSERT_TRUE (p.loadFile (withBytes (folder.file (c.name), c.bytes))) << c.name;
        EXPECT_EQ (p.file.fileBuffer->getNumSamples(), c.frames) << c.name;
    }
}
