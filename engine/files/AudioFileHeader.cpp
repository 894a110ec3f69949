// Checking the chunk structure of WAV and AIFF files before JUCE's readers see them. The
// walks follow JUCE 7's WavAudioFormatReader and AiffAudioFormatReader step by step, so
// that every chunk they would parse is checked first, and none they would skip is.
#include "files/AudioFileHeader.h"

#include <cstring>

namespace audio_file_header
{
namespace
{
// Real files hold a few dozen chunks. Walking millions of empty ones would take as long
// as JUCE's reader then spends on them.
constexpr int maxChunks = 1024;

bool readAt (juce::InputStream& in, juce::int64 position, uint8_t* dest, int numBytes)
{
    return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
}

bool isId (const uint8_t* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

bool isOneOf (const uint8_t* bytes, std::initializer_list<const char*> ids)
{
    for (const auto* id : ids)
        if (isId (bytes, id))
            return true;
    return false;
}

bool usableLayout (int channels, int bits)
{
    return channels >= 1 && channels <= maxChannels && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

juce::int64 le64 (const uint8_t* b)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (b);
}

Check refused()
{
    return {};
}

// The frames of bytesPerFrame each that a data chunk claiming claimed bytes from
// dataStart really holds in a file of fileSize bytes.
juce::int64 framesHeld (juce::int64 claimed, juce::int64 dataStart, juce::int64 fileSize, int bytesPerFrame)
{
    return juce::jmax ((juce::int64) 0, juce::jmin (claimed, fileSize - dataStart)) / bytesPerFrame;
}

// A walk over the chunks of a WAV file: where it stands and what it has found so far.
struct WavWalk
{
    juce::int64 size = 0;         // the file's length
    bool rf64 = false;            // RF64 keeps its sizes in a "ds64" chunk
    juce::int64 end = 0;          // the end of the RIFF chunk, where JUCE stops looking
    juce::int64 pos = 12;         // the next chunk header
    juce::int64 rf64DataSize = 0; // the data size "ds64" gives
    int channels = 0, bytesPerFrame = 0, chunks = 0;
    bool haveFormat = false, haveData = false;
    Check check;
};

// What one chunk tells the walk: go on to the next chunk, stop here (the audio is
// usable if it was found), or refuse the file.
enum class Walk
{
    next,
    stop,
    refuse
};

// The RIFF or RF64 header and, for RF64, its "ds64" chunk: sets the walk's end and its
// first chunk. False when the file is neither.
bool readRiffHeader (juce::InputStream& in, WavWalk& walk)
{
    const auto size = walk.size;
    uint8_t head[12];
    if (size < 12 || ! readAt (in, 0, head, 12) || ! isId (head + 8, "WAVE"))
        return false;

    walk.rf64 = isId (head, "RF64");
    if (! walk.rf64 && ! isId (head, "RIFF"))
        return false;

    walk.end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (head + 4);
    walk.pos = 12;
    if (walk.rf64)
    {
        uint8_t ds64[24];
        if (! readAt (in, walk.pos, ds64, 24) || ! isId (ds64, "ds64"))
            return false;
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (ds64 + 4);
        if (length < 28 || walk.pos + 8 + length > size)
            return false;
        // Sizes past the end of the file are cut there, where the walk stops anyway.
        walk.end = 8 + (juce::int64) juce::jmin (juce::ByteOrder::littleEndianInt64 (ds64 + 8), (juce::uint64) size);
        walk.rf64DataSize = le64 (ds64 + 16);
        walk.pos += 8 + length + (length & 1);
    }
    return true;
}

// The data chunk: once, after the format; the frames it holds, and the chunk after it.
Walk walkDataChunk (WavWalk& walk, juce::int64 length, juce::int64 body)
{
    if (! walk.haveFormat || walk.haveData)
        return Walk::refuse;
    walk.haveData = true;
    const juce::int64 claimed = walk.rf64 ? walk.rf64DataSize : length;
    if (claimed <= 0)
        return Walk::refuse;
    walk.check.framesHeld = framesHeld (claimed, body, walk.size, walk.bytesPerFrame);
    const juce::int64 skipped = walk.rf64 ? claimed : length;
    if (skipped >= walk.size - body)
        return Walk::stop; // the audio runs to the end of the file: nothing follows it
    walk.pos = body + skipped + (skipped & 1);
    return Walk::next;
}

// The format chunk: once, before the data, PCM or float (or extensible) of a usable layout.
Walk walkFormatChunk (juce::InputStream& in, WavWalk& walk, juce::int64 length, juce::int64 body)
{
    uint8_t format[16];
    if (walk.haveFormat || walk.haveData || length < 16 || ! readAt (in, body, format, 16))
        return Walk::refuse;
    const int code = juce::ByteOrder::littleEndianShort (format);
    walk.channels = juce::ByteOrder::littleEndianShort (format + 2);
    const int bits = juce::ByteOrder::littleEndianShort (format + 14);
    if ((code != 1 && code != 3 && code != 0xfffe) || ! usableLayout (walk.channels, bits))
        return Walk::refuse;
    walk.bytesPerFrame = walk.channels * bits / 8;
    walk.haveFormat = true;
    return Walk::next;
}

// The chunk at the walk's position.
Walk walkWavChunk (juce::InputStream& in, WavWalk& walk)
{
    if (++walk.chunks > maxChunks)
        return Walk::refuse;

    uint8_t header[8];
    if (! readAt (in, walk.pos, header, 8))
        return Walk::refuse;
    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (header + 4);
    const juce::int64 body = walk.pos + 8;

    if (isId (header, "data"))
        return walkDataChunk (walk, length, body);

    // Any other chunk is read whole by JUCE (or walked to its end): it has to be there.
    if (body + length > walk.size)
        return Walk::refuse;

    if (isId (header, "fmt "))
    {
        if (walkFormatChunk (in, walk, length, body) == Walk::refuse)
            return Walk::refuse;
    }
    else if (length == 0
             && ! isOneOf (header, { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" }))
    {
        return Walk::stop; // JUCE stops at an empty chunk of a kind it does not know
    }
    walk.pos = body + length + (length & 1);
    return Walk::next;
}
} // namespace

Check checkWav (juce::InputStream& in)
{
    WavWalk walk;
    walk.size = in.getTotalLength();
    if (! readRiffHeader (in, walk))
        return refused();

    // JUCE's reader stops at the end of the RIFF chunk or of the file. A partial chunk
    // header at the very end reads as an empty chunk there, which it parses harmlessly.
    while (walk.pos < walk.end && walk.size - walk.pos >= 8)
    {
        const Walk next = walkWavChunk (in, walk);
        if (next == Walk::refuse)
            return refused();
        if (next == Walk::stop)
            break;
    }

    walk.check.usable = walk.haveData && walk.channels > 0;
    return walk.check;
}

Check checkAiff (juce::InputStream& in)
{
    const auto size = in.getTotalLength();
    uint8_t head[12];
    if (size < 12 || ! readAt (in, 0, head, 12) || ! isId (head, "FORM") || ! isOneOf (head + 8, { "AIFF", "AIFC" }))
        return refused();

    // JUCE reads the FORM size as a signed number.
    const juce::int64 end = 8 + (juce::int64) (int32_t) juce::ByteOrder::bigEndianInt (head + 4);
    juce::int64 pos = 12;
    juce::int64 commonFrames = 0;
    int bytesPerFrame = 0, chunks = 0;
    bool haveVersion = false, haveCommon = false, haveData = false;
    Check check;
    while (pos < end && size - pos >= 8)
    {
        if (++chunks > maxChunks)
            return refused();

        uint8_t header[8];
        if (! readAt (in, pos, header, 8))
            return refused();
        const auto length = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
        const juce::int64 body = pos + 8;
        const juce::int64 chunkEnd = body + length;

        if (isId (header, "SSND"))
        {
            uint8_t offsetBytes[4];
            if (! haveCommon || haveData || length < 8 || ! readAt (in, body, offsetBytes, 4))
                return refused();
            const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (offsetBytes);
            if (offset > length - 8)
                return refused();
            haveData = true;
            const juce::int64 dataStart = body + 8 + offset;
            check.framesHeld =
                juce::jmin (commonFrames, framesHeld (chunkEnd - dataStart, dataStart, size, bytesPerFrame));
            if (chunkEnd > size)
                break; // the sound data runs to the end of the file: nothing follows it
        }
        else
        {
            if (chunkEnd > size)
                return refused();

            if (isId (header, "COMM"))
            {
                uint8_t common[8];
                if (haveCommon || haveData || length < 18 || ! readAt (in, body, common, 8))
                    return refused();
                const int channels = juce::ByteOrder::bigEndianShort (common);
                commonFrames = (juce::int64) (int32_t) juce::ByteOrder::bigEndianInt (common + 2);
                const int bits = juce::ByteOrder::bigEndianShort (common + 6);
                if (! usableLayout (channels, bits) || commonFrames < 0)
                    return refused();
                bytesPerFrame = channels * bits / 8;
                haveCommon = true;
            }
            else if (isId (header, "FVER"))
            {
                haveVersion = true;
            }
            else if (! isOneOf (header, { "MARK", "COMT", "INST", "basc", "cate" }) && haveVersion && haveCommon
                     && haveData)
            {
                break; // JUCE stops at the first chunk it does not know once it has these three
            }
        }
        pos = chunkEnd + (chunkEnd & 1);
    }

    check.usable = haveData;
    return check;
}
} // namespace audio_file_header
