#pragma once

#include "analysis/StopRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Key and transient analysis of mono audio, and the mono mix it reads. Pure, reentrant
// functions [any]; the pitch estimates are in PitchAnalysis.h.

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
