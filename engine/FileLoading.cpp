#include "PlimoProcessor.h"

bool PlimoProcessor::loadFile (const juce::File&) { return false; }
void PlimoProcessor::computeChops() {}
void PlimoProcessor::computeChopsLocked() {}
