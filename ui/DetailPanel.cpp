// The right panel: the selected step or pad, its chop, its buttons and the key-tuning switch.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintDetail (juce::Graphics&, const pl::Model&) {}
} // namespace plui
