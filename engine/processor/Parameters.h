#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The eight automatable parameters in host order, with their ranges, defaults and texts,
// then the bypass switch.
juce::AudioProcessorValueTreeState::ParameterLayout createPlimoParameterLayout();

// The parameter values, looked up once by id; each read is one atomic load of the range
// value. [any]
struct ParameterRefs
{
    explicit ParameterRefs (juce::AudioProcessorValueTreeState& parameters);

    std::atomic<float>* fade;
    std::atomic<float>* swing;
    std::atomic<float>* human;
    std::atomic<float>* density;
    std::atomic<float>* mix;
    std::atomic<float>* afinar;
    std::atomic<float>* espacio;
    std::atomic<float>* salida;
    std::atomic<float>* bypass; // 0 or 1
};
