#pragma once

#include <juce_core/juce_core.h>

// A look at the chunks of a WAV (RIFF or RF64) or AIFF file before JUCE's reader parses
// them. JUCE's readers trust the header: with more than 5760 bytes per sample frame their
// sample loop never advances, and a chunk that claims gigabytes makes them allocate and
// scan that much. The check walks the chunks as JUCE's reader does, reading only a few
// header bytes at a time, and refuses what no real recording has.
// [message] [host]
namespace audio_file_header
{
// More channels than any recording a sampler is given has.
inline constexpr int maxChannels = 64;

struct Check
{
    bool usable = false;
    // The sample frames the data chunk really holds: its claim, cut where the file ends.
    juce::int64 framesHeld = 0;
};

// Refuses a channel count above maxChannels or of zero, a sample size other than 8, 16,
// 24 or 32 bits, a format chunk or a data chunk that is missing, repeated or out of order,
// and any chunk but the audio data that claims more bytes than the file holds. The audio
// data may run past the end of the file (a recording cut short): framesHeld then counts
// the frames that are there.
Check checkWav (juce::InputStream& in);
Check checkAiff (juce::InputStream& in);
} // namespace audio_file_header
