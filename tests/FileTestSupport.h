/*
 * Helpers shared by the file-loading tests: audio built in memory, written through JUCE's formats
 * or assembled byte by byte as raw WAV and AIFF files. The raw builders nest chunks made by chunk,
 * whose size fields putLE and putBE write. findChunk and putLE let a test patch a built file
 * afterwards. Observed takes a copy of the processor's model, file fields and snapshot generation
 * so that a refused load can be checked for changing nothing. expectedTuning repeats the pitch
 * estimate for one chop from the buffer that was loaded.
 */
#pragma once

// Audio written in every format, grid settings and the checks shared by the file loading tests.
#include "TestHelpers.h"
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"
#include "files/FileChops.h"
#include "processor/PlimoProcessor.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace testing_support::file_loading
{
// Named directly by the tests.
using testing_support::allFinite;
using testing_support::processBlocks;
using testing_support::TempFolder;
using testing_support::writeWav;

inline constexpr double twoPi = 6.283185307179586;

inline juce::AudioBuffer<float> constant (int channels, int n, float value)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
    return b;
}

// Each frequency adds its own amplitude, so two frequencies at 0.3 can peak at 0.6. Every channel
// gets the same value.
inline juce::AudioBuffer<float> sines (int channels, int n, double rate, std::initializer_list<double> freqs,
                                       float amp = 0.3f)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (double f : freqs)
            v += amp * std::sin (twoPi * f * i / rate);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) v);
    }
    return b;
}

inline juce::File writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                             double rate, int bits, int quality = 0)
{
    // Deleting first matters because a JUCE FileOutputStream on an existing file writes after its
    // old bytes.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, quality));
    if (writer != nullptr)
    {
        // On success the writer owns the stream and deletes it with itself. If no writer is made,
        // the unique_ptr deletes the stream and an empty file is returned.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

inline juce::File writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::AiffAudioFormat aiff;
    return writeWith (aiff, file, audio, rate, 16);
}

inline void setGrid (PlimoProcessor& p, int division, int steps)
{
    p.applyEdit (
        [division, steps] (pl::Model& m)
        {
            m.division = division;
            m.numSteps = steps;
        },
        false);
}

// Everything a refused load must leave as it was.
struct Observed
{
    // Buffers are held as raw addresses, not copies, so equality means the very same buffer object
    // and not merely equal samples.
    explicit Observed (const PlimoProcessor& p)
        : model (p.model()), undo (p.edits.undoStack.size()), buffer (p.file.fileBuffer.get()),
          generation (p.snapshotGeneration.load()), baseName (p.file.fileBaseName), nameBpm (p.file.fileNameBpm),
          rate (p.file.fileSampleRate), chopLength (p.file.fileChops.length), chopBuffer (p.file.fileChops.buffer)
    {
    }
    bool operator== (const Observed& o) const
    {
        return model == o.model && undo == o.undo && buffer == o.buffer && generation == o.generation
               && baseName == o.baseName && nameBpm == o.nameBpm && rate == o.rate && chopLength == o.chopLength
               && chopBuffer == o.chopBuffer;
    }
    pl::Model model;
    size_t undo;
    const void* buffer;
    // A refused load must publish no new snapshot, so the generation must not move.
    int generation;
    juce::String baseName;
    double nameBpm, rate;
    int chopLength;
    const void* chopBuffer;
};

// The tuning the file chop computation should give chop j, from the loaded audio.
inline float expectedTuning (const PlimoProcessor& p, int j, int root, bool minor)
{
    const auto& b = *p.file.fileBuffer;
    const int n = b.getNumSamples();
    std::vector<float> mono ((size_t) n);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = (b.getSample (0, i) + b.getSample (1, i)) * 0.5f;
    const int start = p.file.fileChops.starts[j];
    // A chop running past the end is clamped to the buffer. A clamped length of 512 or fewer
    // samples gets pitch -1, which is still passed to nearestScaleOffset.
    const int len = std::min (p.file.fileChops.lengths[j], n - start);
    const double pitch = len > 512 ? estimateSamplePitch (mono.data() + start, len, p.file.fileSampleRate) : -1.0;
    return nearestScaleOffset (pitch, root, minor);
}

inline juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

inline size_t findChunk (const juce::MemoryBlock& data, const char* id)
{
    // The scan starts at byte 12, past the RIFF or RF64 header, and returns the first place the
    // four id bytes appear. It does not walk chunk boundaries. Returning 0 means not found, which
    // no match can give.
    const auto* bytes = static_cast<const char*> (data.getData());
    for (size_t i = 12; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return i;
    return 0;
}
// The low size bytes of v are written least significant first: 0x0000BB80 with size 2 gives 80 BB.
// putBE writes them as BB 80.
inline void putLE (juce::MemoryBlock& b, size_t at, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xFF);
}

inline void putBE (juce::MemoryBlock& b, size_t at, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * (size - 1 - i))) & 0xFF);
}

inline juce::File withBytes (const juce::File& f, const juce::MemoryBlock& bytes)
{
    f.replaceWithData (bytes.getData(), bytes.getSize());
    return f;
}

// A chunk as bytes: its id, the size it claims (its body's own size unless given) and
// its body.
inline juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, bool bigEndian, int64_t claimed = -1)
{
    // Eight header bytes: the id, then a 32-bit size. A claimed size is cut to 32 bits and written
    // as given, so it may exceed the body.
    juce::MemoryBlock b (8);
    std::memcpy (b.getData(), id, 4);
    const auto size = (uint32_t) (claimed >= 0 ? claimed : (int64_t) body.getSize());
    bigEndian ? putBE (b, 4, size, 4) : putLE (b, 4, size, 4);
    b.append (body.getData(), body.getSize());
    // An odd body gets one pad byte, which the size field does not count: a 3-byte body makes 12
    // bytes with size 3. Claimed sizes get no pad.
    if ((body.getSize() & 1) != 0 && claimed < 0)
        b.append ("", 1);
    return b;
}

// A 16-bit PCM WAV file of frames noisy frames of the given channels at 48 kHz, with
// extra chunks between its "WAVE" and its format chunk.
inline juce::MemoryBlock rawWav (int channels, int frames, const juce::MemoryBlock& extra = {}, int bits = 16)
{
    // The fields are format tag 1, channels, rate, bytes per second, bytes per frame and bits. For
    // 2 channels of 16 bits that is 192000 and 4. For 12 bits the frame is 3 bytes.
    juce::MemoryBlock format (16);
    putLE (format, 0, 1, 2);
    putLE (format, 2, (uint32_t) channels, 2);
    putLE (format, 4, 48000, 4);
    putLE (format, 8, (uint32_t) (48000u * (uint32_t) channels * (uint32_t) bits / 8u), 4);
    putLE (format, 12, (uint32_t) (channels * bits / 8), 2);
    putLE (format, 14, (uint32_t) bits, 2);
    juce::MemoryBlock data ((size_t) channels * (size_t) frames * (size_t) bits / 8);
    // A fixed seed gives the same bytes on every run.
    juce::Random random (5);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt (256);

    juce::MemoryBlock body ("WAVE", 4);
    body.append (extra.getData(), extra.getSize());
    const auto formatChunk = chunk ("fmt ", format, false);
    const auto dataChunk = chunk ("data", data, false);
    body.append (formatChunk.getData(), formatChunk.getSize());
    body.append (dataChunk.getData(), dataChunk.getSize());
    return chunk ("RIFF", body, false);
}

// A 16-bit AIFF file of frames noisy frames of the given channels at 48 kHz.
inline juce::MemoryBlock rawAiff (int channels, int frames, const juce::MemoryBlock& extra = {})
{
    juce::MemoryBlock common (18, true);
    putBE (common, 0, (uint32_t) channels, 2);
    putBE (common, 2, (uint32_t) frames, 4);
    putBE (common, 6, 16, 2);
    const unsigned char rate48k[10] = { 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0 };
    std::memcpy (static_cast<char*> (common.getData()) + 8, rate48k, 10);
    // The first 8 bytes of the sound chunk stay zero, for AIFF's offset and block size fields; two
    // bytes per sample follow.
    juce::MemoryBlock sound (8 + (size_t) channels * (size_t) frames * 2, true);
    juce::Random random (5);
    for (size_t i = 8; i < sound.getSize(); ++i)
        sound[i] = (char) random.nextInt (256);

    juce::MemoryBlock body ("AIFF", 4);
    const auto commonChunk = chunk ("COMM", common, true);
    const auto soundChunk = chunk ("SSND", sound, true);
    body.append (commonChunk.getData(), commonChunk.getSize());
    // Unlike rawWav, extra chunks go after the common chunk, between it and the sound data.
    body.append (extra.getData(), extra.getSize());
    body.append (soundChunk.getData(), soundChunk.getSize());
    return chunk ("FORM", body, true);
}
} // namespace testing_support::file_loading
