#pragma once

#include <vector>

// Pitch, key and transient analysis of mono audio. Pure, reentrant functions.

// Pitch of one frame as a MIDI note (69 = 440 Hz), or -1.
double estimateFramePitch (const float* samples, int count, double sampleRate);

// Pitch of a whole chop as a MIDI note, or -1.
double estimateSamplePitch (const float* samples, int count, double sampleRate);

// Semitones that move midiNote onto the nearest note of the key's scale (0 for no pitch).
float nearestScaleOffset (double midiNote, int root, bool minor);

// Adds the pitch-class profile of the samples to chroma.
void computeChroma (double chroma[12], const float* samples, int count, double sampleRate);

// Krumhansl-Schmuckler key estimate; writes root and minor and returns true when a key was found.
bool estimateKey (const double chroma[12], int& root, bool& minor);

// Ascending onset positions in samples, at most maxCount of them.
std::vector<int> detectTransients (const float* samples, int count, double sampleRate, int maxCount);
