// Reading an audio file into memory as the file source.
#include "files/FileSource.h"
#include "files/AudioFileHeader.h"
#include "render/SoundShaping.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
constexpr int minFileSamples = 256;
constexpr double maxFileSeconds = 60.0;
// Above this a header's rate is nonsense, and 60 s of it would not fit in memory.
constexpr double maxFileSampleRate = 768000.0;
// Samples of a file beyond +12 dBFS are damage, not audio: held there, a damaged float
// file cannot play tens of decibels above full scale.
constexpr float fileSampleLimit = 4.0f;
constexpr int maxFileChannels = audio_file_header::maxChannels;

// A reader for the file, and for WAV and AIFF files the frames their data chunk really
// holds (-1 for the other formats, whose readers know no more than they decode).
struct OpenedFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesHeld = -1;
};

// The first registered format for the file's extension that reads it, as
// juce::AudioFormatManager::createReaderFor (File) picks one, but with the file opened
// once and a WAV or AIFF header checked before JUCE's reader parses it.
OpenedFile openFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::InputStream> in (file.createInputStream());
    if (in == nullptr)
        return {};

    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;

        audio_file_header::Check check { true, -1 };
        if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr)
            check = audio_file_header::checkWav (*in);
        else if (dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
            check = audio_file_header::checkAiff (*in);
        if (! check.usable || ! in->setPosition (0))
            continue;

        if (auto* reader = format->createReaderFor (in.get(), false))
        {
            in.release();
            return { std::unique_ptr<juce::AudioFormatReader> (reader), check.framesHeld };
        }
        in->setPosition (0);
    }
    return {};
}

// A float file may hold NaN, infinities or absurd values; they would reach the voices'
// filters and the reverb and stay there. Kept out of line: inlined at the end of the
// reading, behind its many early returns, the compiler takes the scan for cold code and
// leaves it unvectorised, several times slower.
[[gnu::noinline]] void boundAudio (juce::AudioBuffer<float>& buffer, int start, int n)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        shaping::boundSamples (buffer.getWritePointer (ch, start), n, fileSampleLimit);
}

// Reads len samples from start into both channels and returns how many of them the
// decoder really produced. JUCE's FLAC, Ogg Vorbis and MP3 readers fill whatever they
// cannot decode with zeros (FLAC and Ogg Vorbis still report success), so in the audio a
// decoder that ran dry looks like silence. A channel beyond the file's own tells them
// apart: the readers write only the file's channels (MP3 the first two) but clear every
// channel they are given from where decoding stopped, so the marks left in it count the
// samples decoded.
int readDecoded (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int start, int len,
                 std::vector<int>& marks)
{
    const int numChannels = (int) reader.numChannels;
    const int markChannel = juce::jmax (2, numChannels);
    int* channels[maxFileChannels + 1] {};
    channels[0] = reinterpret_cast<int*> (buffer.getWritePointer (0, start));
    if (numChannels > 1)
        channels[1] = reinterpret_cast<int*> (buffer.getWritePointer (1, start));
    std::fill (marks.begin(), marks.begin() + len, 1);
    channels[markChannel] = marks.data();

    // MP3 reports a short read as a failure, after clearing what it could not decode; a
    // failure that cleared nothing wrote nothing.
    const bool read = reader.readSamples (channels, markChannel + 1, 0, start, len);
    int decoded = (int) (std::find (marks.begin(), marks.begin() + len, 0) - marks.begin());
    if (! read && decoded == len)
        decoded = 0;

    const int filled = numChannels > 1 ? 2 : 1;
    if (! reader.usesFloatingPointData)
        for (int ch = 0; ch < filled; ++ch)
            juce::FloatVectorOperations::convertFixedToFloat (buffer.getWritePointer (ch, start), channels[ch],
                                                              1.0f / (float) 0x7fffffff, len);
    if (numChannels == 1)
        buffer.copyFrom (1, start, buffer, 0, start, len);
    return decoded;
}

std::shared_ptr<juce::AudioBuffer<float>> readSamples (const juce::File& file, double& rate)
{
    if (file.getFullPathName().isEmpty() || ! juce::File::isAbsolutePath (file.getFullPathName())
        || ! FileSource::isRegularFile (file))
        return nullptr;

    auto opened = openFile (file);
    auto* reader = opened.reader.get();
    if (reader == nullptr)
        return nullptr;

    rate = reader->sampleRate;
    if (reader->numChannels == 0 || reader->numChannels > (unsigned) maxFileChannels || ! std::isfinite (rate)
        || rate <= 0.0 || rate > maxFileSampleRate)
        return nullptr;

    // A WAV or AIFF file is read only as far as its data really goes: JUCE's readers
    // would make up the rest as silence.
    juce::int64 length = reader->lengthInSamples;
    if (opened.framesHeld >= 0)
        length = juce::jmin (length, opened.framesHeld);
    const auto limit = (juce::int64) (maxFileSeconds * rate);
    int n = (int) juce::jmin (length, limit);
    if (n < minFileSamples)
        return nullptr;

    // A successful read writes all n samples of both channels: a one-channel file's twice.
    // Only the guard behind them needs clearing.
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, n + pl::guardSamples);
    for (int ch = 0; ch < 2; ++ch)
        buffer->clear (ch, n, pl::guardSamples);

    // Block by block, each bounded while it is still in the cache. The other formats'
    // audio ends where their decoder stops, whatever their header promised.
    constexpr int block = 1 << 15;
    const bool countDecoded = opened.framesHeld < 0;
    std::vector<int> marks (countDecoded ? (size_t) block : 0);
    for (int start = 0; start < n; start += block)
    {
        const int len = juce::jmin (block, n - start);
        if (countDecoded)
        {
            const int got = readDecoded (*reader, *buffer, start, len, marks);
            boundAudio (*buffer, start, got);
            if (got < len)
            {
                n = start + got;
                break;
            }
        }
        else
        {
            if (! reader->read (buffer.get(), start, len, start, true, true))
                return nullptr;
            boundAudio (*buffer, start, len);
        }
    }
    if (n < minFileSamples)
        return nullptr;

    // Audio cut short keeps only what it holds, with four zeros behind it.
    if (n + pl::guardSamples < buffer->getNumSamples())
    {
        buffer->setSize (2, n + pl::guardSamples, true, false, false);
        for (int ch = 0; ch < 2; ++ch)
            buffer->clear (ch, n, pl::guardSamples);
    }

    // Report n samples but keep the zeros behind them: interpolation may look one
    // sample past the end.
    buffer->setSize (2, n, true, false, true);
    return buffer;
}
} // namespace

bool FileSource::isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    // stat follows symbolic links: a link to a regular file is one, a link to a FIFO or a
    // device is not. Opening a FIFO would block until something writes to it.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

FileSource::Audio FileSource::readAudio (const juce::File& file)
{
    Audio audio;
    try
    {
        audio.buffer = readSamples (file, audio.sampleRate);
    }
    catch (const std::bad_alloc&)
    {
        audio.buffer = nullptr;
    }
    return audio;
}

double FileSource::tempoFromName (const juce::String& baseName)
{
    const juce::String upper = baseName.toUpperCase();
    const int bpmAt = upper.indexOf ("BPM");
    if (bpmAt <= 0)
        return 0.0;

    int digitsEnd = bpmAt;
    while (digitsEnd > 0 && upper[digitsEnd - 1] == ' ')
        --digitsEnd;

    int digitsStart = digitsEnd;
    while (digitsStart > 0 && upper[digitsStart - 1] >= '0' && upper[digitsStart - 1] <= '9')
        --digitsStart;

    // Read like atoi, but saturated: a long run of digits is out of range anyway and must
    // not overflow.
    long value = 0;
    for (int i = digitsStart; i < digitsEnd; ++i)
        value = juce::jmin (1000000L, value * 10 + (long) (upper[i] - '0'));

    return (value >= 50 && value <= 220) ? (double) value : 0.0;
}

void FileSource::take (Audio audio, const juce::File& file)
{
    // The audio and what comes with it are not part of the model: undo keeps them.
    fileBuffer = std::move (audio.buffer);
    fileSampleRate = audio.sampleRate;
    fileBaseName = file.getFileNameWithoutExtension();
    fileNameBpm = tempoFromName (fileBaseName);
}
