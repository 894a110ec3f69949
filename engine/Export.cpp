/*
 * Every function here returns a default-constructed juce::File and nothing more.
 */
#include "PlimoProcessor.h"

juce::File getUserFolder() { return {}; }
juce::File PlimoProcessor::getExportFolder() { return {}; }
juce::File PlimoProcessor::exportMidi() { return {}; }
juce::File PlimoProcessor::exportWav() { return {}; }
