// The left panel: chop grid, step count, source and capture freeze.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintChopSettings (juce::Graphics&, const pl::Model&) {}
void Content::chooseAudioFile() {}
} // namespace plui
