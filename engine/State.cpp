#include "PlimoProcessor.h"

void PlimoProcessor::getStateInformation (juce::MemoryBlock&) {}
void PlimoProcessor::setStateInformation (const void*, int) {}
pl::Model readModelFromTree (const juce::ValueTree&) { return {}; }
