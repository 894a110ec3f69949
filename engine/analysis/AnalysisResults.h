#pragma once

#include "analysis/Wakeup.h"
#include "model/EngineConstants.h"

#include <atomic>

// What the analysis of a captured loop hands to the audio thread, one atomic per value.
// A pass stores all its results, then its generation in analysedGeneration, then posts
// `done`; the audio thread takes the results of a loop only once analysedGeneration
// names that loop, and no pass stores again before the next loop completes.
struct AnalysisResults
{
    std::atomic<float> analysisTuning[pl::maxSteps] {}; // [analysis] writes, [audio] reads
    std::atomic<int> transientStarts[pl::maxSteps] {};  // [analysis] writes, [audio] reads
    // [analysis] writes, [audio] reads: the loop the starts belong to; -1 none
    std::atomic<int> transientGeneration { -1 };
    // [analysis] writes it last, [audio] reads: the loop analysed (or skipped)
    std::atomic<int> analysedGeneration { -1 };
    Wakeup done; // [analysis] posts, [audio] may wait (offline only)
};
