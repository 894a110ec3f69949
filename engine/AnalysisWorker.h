#pragma once

#include "AnalysisResults.h"
#include "LoopCapture.h"
#include "PublishedValues.h"
#include "SnapshotExchange.h"

#include <juce_core/juce_core.h>

#include <vector>

// The "PLIMO analisis" thread: key, transients and per-chop tuning of every captured loop.
//
// The audio thread completes a loop and posts the wake-up; the worker copies the finished
// loop out of the capture (which refuses once a newer loop has completed), analyses its
// copy, and hands the results back through atomics only, so the audio thread never waits
// for it. It reads the model through a snapshot it marks while it copies four fields.
class AnalysisWorker : private juce::Thread
{
public:
    AnalysisWorker (LoopCapture& capture, SnapshotExchange& snapshots, PublishedValues& published,
                    const std::atomic<double>& sampleRate);
    ~AnalysisWorker() override;

    void start();                                   // [message thread]
    void stop();                                    // [message thread] returns once the thread has ended

    // One pass over the loop of this capture generation, on the calling thread. The
    // thread runs it for each new generation; tests call it directly. [analysis thread]
    void analysePass (int generation);

    AnalysisResults results;                        // [analysis] writes, [audio] reads
    double chromaAccumulator[12] {};                // [analysis] decaying pitch-class profile

private:
    void run() override;

    LoopCapture& capture;
    SnapshotExchange& snapshots;
    PublishedValues& published;
    const std::atomic<double>& sampleRate;

    std::vector<float> analysisMono;                // [analysis]
    juce::AudioBuffer<float> analysisCopy;          // [analysis]
};
