#pragma once

#include "analysis/StopRequest.h"

// Pitch estimates of mono audio and the chop tuning that follows from them. Pure,
// reentrant functions. [any]

// Pitch of one frame as a MIDI note (69 = 440 Hz), or -1.
double estimateFramePitch (const float* samples, int count, double sampleRate);

// Pitch of a whole chop as a MIDI note, or -1 (also when stopped; stop is asked once a frame).
double estimateSamplePitch (const float* samples, int count, double sampleRate, const StopRequest& stop = {});

// Semitones that move midiNote onto the nearest note of the key's scale (0 for no pitch).
float nearestScaleOffset (double midiNote, int root, bool minor);

// Tuning offset of one chop: its pitch from len samples at start moved onto the key's
// scale; 0 for chops of 512 samples or fewer, or that start outside the audio, and when stopped.
float chopTuningOffset (const float* mono, int start, int len, double sampleRate, int root, bool minor,
                        const StopRequest& stop = {});
