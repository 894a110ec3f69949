#pragma once

#include "model/Model.h"
#include "render/SoundShaping.h"

// The pattern and parameter values for one renderSequence call.
struct RenderSettings
{
    int numSteps = 16;
    double stepBeats = 0.25;
    float fade = 4.0f;
    float swing = 0.0f;
    float human = 0.0f;
    float afinar = 1.0f;
    bool tune = true;
    pl::Bank steps = []
    {
        pl::Bank b;
        pl::clearBank (b);
        return b;
    }();
};

// State of the step renderer for one output, carried from call to call. For playback
// [audio] renders and [host] resets it; an export's is the message thread's alone.
struct SequencerVoice
{
    double sampleRate = 48000.0;
    shaping::LowPass filterLeft, filterRight;
    bool filterOn = false;
    int currentStep = -1;
    float gain = 1.0f;
    float pan = 0.0f;
    float smoothedLeft = 0.0f, smoothedRight = 0.0f;

    // What prepareToPlay resets: rate, filter states, current step, smoothed gains.
    // [host] for playback's voice, [message] for an export's
    void reset (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        filterLeft.resetState();
        filterRight.resetState();
        currentStep = -1;
        smoothedLeft = smoothedRight = 0.0f;
    }
};

// The humanise hash: a 24-bit value from a 64-bit key.
uint32_t humaniseHash (uint64_t x) noexcept;

// Renders numSamples samples of the bank in settings from the chopped source,
// overwriting left and right. [audio] for playback, [message] for the WAV export, each
// with a voice of its own
void renderSequence (SequencerVoice& voice, const ChopView& source, const RenderSettings& settings, double startBeat,
                     double samplesPerBeat, float* left, float* right, int numSamples, int seed) noexcept;
