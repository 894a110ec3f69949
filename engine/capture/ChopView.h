#pragma once

#include "model/EngineConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// An audio source as the renderers, the analysis and the overview see it: a buffer and
// up to sixteen chops cut from it, each with the tuning the analysis found for it.
// The view never owns its buffer: whoever fills it keeps the buffer alive.
struct ChopView
{
    const juce::AudioBuffer<float>* buffer = nullptr;
    int32_t length = 0;
    double sampleRate = 48000.0;
    int32_t starts[pl::maxSteps] {};
    int32_t lengths[pl::maxSteps] {};
    int32_t numChops = pl::maxSteps;
    float tuning[pl::maxSteps] {};

    // The chop a renderer plays for a stored chop index.
    int clampChop (int c) const noexcept
    {
        const int last = (numChops < 1 ? 1 : (numChops > pl::maxSteps ? pl::maxSteps : numChops)) - 1;
        return c < 0 ? 0 : (c > last ? last : c);
    }
};
