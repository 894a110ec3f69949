// The ring sequencer view of the current bank, with its bank and shortcut buttons.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintDrumView (juce::Graphics&, const pl::Model&) {}
int Content::stepAtPoint (juce::Point<float>) const { return -1; }
} // namespace plui
