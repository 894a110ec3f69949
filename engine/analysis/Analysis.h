#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

// Pitch, key and transient analysis of mono audio. Pure, reentrant functions.

// Asked between units of work (an FFT frame, a pitch frame, a chunk of samples) by the
// longer routines; once it answers true they return at once, and what they return is to
// be thrown away. An empty one never stops.
using StopRequest = std::function<bool()>;
inline bool stopRequested (const StopRequest& stop)
{
    return stop && stop();
}

// Pitch of one frame as a MIDI note (69 = 440 Hz), or -1.
double estimateFramePitch (const float* samples, int count, double sampleRate);

// Pitch of a whole chop as a MIDI note, or -1 (also when stopped; stop is asked once a frame).
double estimateSamplePitch (const float* samples, int count, double sampleRate, const StopRequest& stop = {});

// Semitones that move midiNote onto the nearest note of the key's scale (0 for no pitch).
float nearestScaleOffset (double midiNote, int root, bool minor);

// Adds the pitch-class profile of the samples to chroma, one 4096-sample frame after
// another; a stopped call leaves the frames it has added in chroma.
void computeChroma (double chroma[12], const float* samples, int count, double sampleRate,
                    const StopRequest& stop = {});

// The frames of computeChroma one at a time, for a caller that makes its audio block by
// block and analyses each block while it is still in the cache. The rate must be finite
// and positive; frames added in order give computeChroma's profile bit for bit.
class ChromaFrames
{
public:
    static constexpr int frameSize = 4096;

    explicit ChromaFrames (double sampleRate);
    ~ChromaFrames();

    // Adds the profile of frameSize samples to chroma.
    void add (double chroma[12], const float* frame);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Krumhansl-Schmuckler key estimate; writes root and minor and returns true when a key was found.
bool estimateKey (const double chroma[12], int& root, bool& minor);

// Ascending onset positions in samples, at most maxCount of them (none when stopped).
std::vector<int> detectTransients (const float* samples, int count, double sampleRate, int maxCount,
                                   const StopRequest& stop = {});

// detectTransients in two parts: the energies of its 256-sample frames (frame j is
// samples 256 j to 256 j + 255; (count - 1) / 256 frames for count samples, at least
// 257 of them), and the onsets those energies give at a finite, positive rate.
void transientFrameEnergies (const float* samples, int numFrames, float* energies);
std::vector<int> transientsFromEnergies (std::vector<float> energies, double sampleRate, int maxCount,
                                         const StopRequest& stop = {});

// The mono mix (left + right) / 2 of the first n samples of a buffer (channel 0 twice
// for a one-channel buffer), into mono (resized); a stopped call leaves mono short or
// partly mixed.
void mixToMono (const juce::AudioBuffer<float>& audio, int n, std::vector<float>& mono, const StopRequest& stop = {});

// Tuning offset of one chop: its pitch from len samples at start moved onto the key's
// scale; 0 for chops of 512 samples or fewer, or that start outside the audio, and when stopped.
float chopTuningOffset (const float* mono, int start, int len, double sampleRate, int root, bool minor,
                        const StopRequest& stop = {});
