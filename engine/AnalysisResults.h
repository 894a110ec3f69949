#pragma once

#include "EngineConstants.h"

#include <atomic>

// What the analysis of a captured loop hands to the audio thread, one atomic per value.
// The transient starts are written first and their generation last; the audio thread
// uses them only while that generation is the loop it plays.
struct AnalysisResults
{
    std::atomic<float> analysisTuning[pl::maxSteps] {};  // [analysis] writes, [audio] reads
    std::atomic<int> transientStarts[pl::maxSteps] {};   // [analysis] writes, [audio] reads
    std::atomic<int> transientGeneration { -1 };         // [analysis] writes last; -1 none
};
