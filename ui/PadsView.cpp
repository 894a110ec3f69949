// The 4 x 4 pads with their meters, play-mode pills and switches.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintPadsView (juce::Graphics&, const pl::Model&) {}
} // namespace plui
