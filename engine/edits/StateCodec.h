#pragma once

#include "model/Model.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in state: a "PLIMOSTATE" tree holding the parameter tree ("PLIMOPARAMS") and
// the model ("PLIMO"), stored as XML text in JUCE's binary block.
extern const juce::Identifier stateType;
extern const juce::Identifier modelType;

// The model as a "PLIMO" tree, its 24 keys in order.
juce::ValueTree writeModelToTree (const pl::Model& model);

// Reads a stored model tree; missing values default, out-of-range ones are clamped and
// non-finite step values take their defaults.
pl::Model readModelFromTree (const juce::ValueTree& tree);

// The stored parameter tree as the parameter state should see it: the first "PARAM" of
// each known id, in stored order, a non-finite value dropped (the parameter takes its
// default) and the others held within the range.
juce::ValueTree cleanParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& stored);
