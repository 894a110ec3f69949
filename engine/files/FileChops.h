#pragma once

#include "model/Model.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The result of cutting a file into chops: the view (its buffer not yet set) and the
// key found in the file, if any.
struct FileChops
{
    ChopView view;
    bool keyFound = false;
    int keyRoot = pl::defaultKeyRoot;
    bool keyMinor = pl::defaultKeyMinor;
};

// Cuts a file's audio into sixteen chops on the model's grid or at its transients and
// tunes each to the key (the file's own with automatic key on, else the model's). The
// tempo is the name's, else the host's fitted to a whole number of beats over the file.
// [message] [host] allocates
FileChops cutFileIntoChops (const juce::AudioBuffer<float>& audio, double sampleRate, double nameBpm, float hostBpm,
                            const pl::Model& model);
