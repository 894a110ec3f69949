// The header strip: wordmark, mode tabs, preset box, style plate, GENERAR, tempo and key readouts, undo, gear and logo.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::paintHeader (juce::Graphics&, const pl::Model&) {}
void Content::paintGearIcon (juce::Graphics&, float, float) {}
int Content::currentPresetIndex() const { return 0; }
void Content::stepPresetBy (int) {}
void Content::undoLast() {}
} // namespace plui
