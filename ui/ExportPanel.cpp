// The bottom panel: the source overview and the export tiles.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintExport (juce::Graphics&, const pl::Model&) {}
} // namespace plui
