#pragma once

#include "model/Model.h"

// Text form of steps and banks as stored in the plug-in state.
juce::String stepToText (const pl::Step& step);
pl::Step stepFromText (const juce::String& text, int position);
juce::String bankToText (const pl::Step* firstOfSixteen);
pl::Bank bankFromText (const juce::String& text);
