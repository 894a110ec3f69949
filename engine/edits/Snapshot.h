#pragma once

#include "model/Model.h"

#include <memory>

// Immutable copy of the model published by the message thread. It shares the
// loaded file's audio so that the view's buffer stays valid while it lives.
// [message] [host] build it, [audio] [analysis] [host] read it.
struct Snapshot
{
    pl::Model model;
    std::shared_ptr<juce::AudioBuffer<float>> fileBuffer;
    ChopView fileChops;
};
