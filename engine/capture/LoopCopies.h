#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <mutex>
#include <utility>

// The finished loops as the analysis copied them out of the capture, kept for the message
// thread's readers (the source overview, the WAV export), so that none of those ever marks
// a capture buffer: a buffer a reader marks is one the audio thread may not write, and the
// pass it would have held is lost. A copy never changes once kept; readers share it.
//
// The analysis and the message thread meet only at a short lock around two pointers; the
// audio thread never comes here.
class LoopCopies
{
public:
    using Audio = std::shared_ptr<const juce::AudioBuffer<float>>;

    // Keeps the copy of the loop of this capture generation in place of a copy that is
    // neither that loop nor the one playing (playingGeneration). The loop that plays is
    // always one of the two kept: only the newest completed loop can become the next to
    // play, and its copy is kept before its analysis says it may. [analysis]
    void keep (int generation, Audio audio, int playingGeneration);

    // The copy of that generation's loop, or null when none is kept. [message]
    Audio find (int generation) const;

    void clear(); // [host] while preparing

private:
    struct Entry
    {
        int generation = -1;
        Audio audio;
    };
    mutable std::mutex lock; // [analysis] [message] [host]: the pointers only, never held while copying audio
    Entry entries[2];        // [analysis] [message] [host] under the lock
};
