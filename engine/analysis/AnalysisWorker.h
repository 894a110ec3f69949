#pragma once

#include "analysis/AnalysisResults.h"
#include "capture/LoopCapture.h"
#include "edits/SnapshotExchange.h"
#include "processor/PublishedValues.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// The "PLIMO analisis" thread: key, transients and per-chop tuning of every captured loop.
//
// The audio thread completes a loop and posts the capture's wake-up; the worker copies
// the loop out of the capture (which refuses once a newer loop has completed), leaves the
// copy with the capture for the message thread's readers, analyses it, and hands the
// results back through atomics only, so the audio thread never
// waits for it in real time. A pass stops within moments of being asked (the processor
// going away, or a newer loop taking the place of the one it analyses); a stopped pass
// publishes nothing.
class AnalysisWorker : private juce::Thread
{
public:
    AnalysisWorker (LoopCapture& capture, AnalysisResults& results, SnapshotExchange& snapshots,
                    PublishedValues& published, const std::atomic<double>& sampleRate);
    ~AnalysisWorker() override;

    void start(); // [message]
    void stop();  // [message] returns once the thread has ended; never kills it

    // One pass over the loop of this capture generation, on the calling thread. The
    // thread runs it for each new generation; tests call it directly. [analysis]
    void analysePass (int generation);

    double chromaAccumulator[12] {}; // [analysis] decaying pitch-class profile

    // How long the thread waits for a completed loop before it looks again unasked.
    static constexpr int pollMilliseconds = 500;

    // The part of a pass the thread is in, idle between passes (for tests and debugging).
    enum class Stage
    {
        idle,
        reading,
        key,
        transients,
        tuning
    };
    std::atomic<Stage> stage { Stage::idle }; // [analysis] writes

private:
    struct LoopUnderAnalysis;
    struct Findings;
    enum class Read
    {
        ok,
        unusable,
        moved
    };

    void run() override;
    bool shouldStop (int generation) const noexcept;
    Read readLoop (int generation, LoopUnderAnalysis& loop);
    bool findKey (const LoopUnderAnalysis& loop, Findings& findings);
    bool findTransients (const LoopUnderAnalysis& loop, Findings& findings);
    bool tuneChops (const LoopUnderAnalysis& loop, Findings& findings);
    void publish (const LoopUnderAnalysis& loop, const Findings& findings);
    // Tells the audio thread that this loop's results (new or kept) are in. [analysis]
    void markAnalysed (int generation);

    LoopCapture& capture;
    AnalysisResults& results;
    SnapshotExchange& snapshots;
    PublishedValues& published;
    const std::atomic<double>& sampleRate; // [host] writes, [analysis] reads

    std::vector<float> analysisMono;                     // [analysis]
    std::shared_ptr<juce::AudioBuffer<float>> spareCopy; // [analysis] a copy given up on, filled next
};
