// Reading an audio file into memory as the file source.
#include "FileSource.h"
#include "SoundShaping.h"

#include <cmath>
#include <new>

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

// Uncompressed formats whose header may claim more audio than the file holds. JUCE's
// readers fill the missing part with silence; such a file is treated as damaged.
bool claimsMoreThanTheFileHolds (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    if (name != "WAV file" && name != "AIFF file")
        return false;
    if (reader.input == nullptr || reader.bitsPerSample == 0)
        return false;

    const auto total = reader.input->getTotalLength();
    if (total < 0)
        return false;

    const double bytesPerFrame = (double) reader.numChannels * (double) reader.bitsPerSample / 8.0;
    return (double) reader.lengthInSamples * bytesPerFrame > (double) total;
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

std::shared_ptr<juce::AudioBuffer<float>> readSamples (const juce::File& file, double& rate)
{
    if (file.getFullPathName().isEmpty() || ! juce::File::isAbsolutePath (file.getFullPathName())
        || ! FileSource::isRegularFile (file))
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    rate = reader->sampleRate;
    if (reader->numChannels == 0 || ! std::isfinite (rate) || rate <= 0.0 || rate > maxFileSampleRate)
        return nullptr;
    if (reader->lengthInSamples < minFileSamples || claimsMoreThanTheFileHolds (*reader))
        return nullptr;

    const auto limit = (juce::int64) (maxFileSeconds * rate);
    const int n = (int) juce::jmin (reader->lengthInSamples, limit);
    if (n < minFileSamples)
        return nullptr;

    // A successful read writes all n samples of both channels: a one-channel file's twice,
    // zeros wherever the stream runs short. Only the guard behind them needs clearing.
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, n + pl::guardSamples);
    for (int ch = 0; ch < 2; ++ch)
        buffer->clear (ch, n, pl::guardSamples);
    // Block by block, each bounded while it is still in the cache.
    constexpr int block = 1 << 15;
    for (int start = 0; start < n; start += block)
    {
        const int len = juce::jmin (block, n - start);
        if (! reader->read (buffer.get(), start, len, start, true, true))
            return nullptr;
        boundAudio (*buffer, start, len);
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
