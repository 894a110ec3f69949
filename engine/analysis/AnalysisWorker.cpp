#include "analysis/AnalysisWorker.h"
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"
#include "capture/ChopLayout.h"

#include <new>

// The loop a pass works on, copied out of the capture with its description.
struct AnalysisWorker::LoopUnderAnalysis
{
    int generation = 0;
    int numSteps = 16;
    int division = 1;
    double stepSamples = 0.0;
    int numSamples = 0; // samples of the mono copy
    double rate = 48000.0;
    const float* mono = nullptr;
    StopRequest stop; // true once the thread should end or a newer loop took this one's place
};

// What a pass finds; published only when the pass ran to its end.
struct AnalysisWorker::Findings
{
    double accumulator[12] {};
    bool keyFound = false;
    int root = pl::defaultKeyRoot;
    bool minor = pl::defaultKeyMinor;
    bool atTransients = false;
    int starts[pl::maxSteps] {};
    float tuning[pl::maxSteps] {};
};

AnalysisWorker::AnalysisWorker (LoopCapture& c, AnalysisResults& r, SnapshotExchange& s, PublishedValues& p,
                                const std::atomic<double>& rate)
    : juce::Thread ("PLIMO analisis"), capture (c), results (r), snapshots (s), published (p), sampleRate (rate)
{
}

AnalysisWorker::~AnalysisWorker()
{
    stop();
}

void AnalysisWorker::start()
{
    startThread (juce::Thread::Priority::low);
}

void AnalysisWorker::stop()
{
    // The pass checks for this between the units of its work (a block of the mono mix,
    // an FFT frame, a few onset frames, a chop), so the thread ends within milliseconds
    // and is waited for, never killed.
    signalThreadShouldExit();
    capture.completion.post();
    stopThread (-1);
}

bool AnalysisWorker::shouldStop (int generation) const noexcept
{
    return threadShouldExit() || capture.capturedLoop.generation.load() != generation;
}

void AnalysisWorker::run()
{
    int lastGeneration = -1;

    while (! threadShouldExit())
    {
        capture.completion.wait (pollMilliseconds);
        if (threadShouldExit())
            break;

        const int generation = capture.capturedLoop.generation.load();
        if (generation == lastGeneration)
            continue;

        // A loop that fails the checks of the pass is never looked at again.
        lastGeneration = generation;

        try
        {
            analysePass (generation);
        }
        catch (const std::bad_alloc&)
        {
            // Not enough memory for this loop's analysis: it plays with the results before.
            markAnalysed (generation);
        }
        stage.store (Stage::idle);
    }
}

void AnalysisWorker::analysePass (int generation)
{
    LoopUnderAnalysis loop;
    loop.stop = [this, generation] { return shouldStop (generation); };
    const Read read = readLoop (generation, loop);
    if (read == Read::moved)
        return; // a newer loop took its place; that one is analysed next
    if (read == Read::unusable)
    {
        // Too short to analyse: the loop plays with the results of the loops before it.
        markAnalysed (generation);
        return;
    }

    Findings findings;
    if (! findKey (loop, findings) || ! findTransients (loop, findings) || ! tuneChops (loop, findings))
        return; // asked to stop: nothing of this pass is published
    publish (loop, findings);
}

void AnalysisWorker::markAnalysed (int generation)
{
    results.analysedGeneration.store (generation);
    results.done.post();
}

AnalysisWorker::Read AnalysisWorker::readLoop (int generation, LoopUnderAnalysis& loop)
{
    stage.store (Stage::reading);
    const auto& d = capture.capturedLoop;
    const int bufferIndex = d.bufferIndex.load();
    const int length = d.length.load();
    loop.generation = generation;
    loop.numSteps = juce::jlimit (0, pl::maxSteps, d.numSteps.load());
    loop.division = d.division.load();
    loop.stepSamples = d.stepSamples.load();

    if (bufferIndex < 0 || length <= 0)
        return d.generation.load() == generation ? Read::unusable : Read::moved;

    // Every loop that may play is copied, also one too short to analyse: the editor's
    // overview and the WAV export read this copy, never the capture buffers. The samples
    // just past the loop go with it, as the renderer reads them at its end.
    // A copy given up on is kept for the next loop rather than freed here: a long loop's
    // memory takes a while to give back, and a pass asked to stop must end at once.
    auto copy = spareCopy != nullptr ? std::move (spareCopy) : std::make_shared<juce::AudioBuffer<float>>();
    const auto giveUp = [this, &copy]
    {
        spareCopy = std::move (copy);
        return Read::moved;
    };
    if (! capture.copyLoop (generation, bufferIndex, length + pl::guardSamples, *copy, loop.stop))
        return giveUp();

    // The description is written field by field before its generation: if any field
    // moved while it was read, the fields may mix two loops.
    if (d.generation.load() != generation || d.bufferIndex.load() != bufferIndex || d.length.load() != length
        || d.division.load() != loop.division || d.stepSamples.load() != loop.stepSamples
        || juce::jlimit (0, pl::maxSteps, d.numSteps.load()) != loop.numSteps)
        return giveUp();
    capture.keepCopy (generation, copy);

    loop.numSamples = juce::jmin (length, copy->getNumSamples());
    if (loop.numSamples < 2048 || ! (loop.stepSamples >= 64.0))
        return Read::unusable;

    loop.rate = sampleRate.load();
    mixToMono (*copy, loop.numSamples, analysisMono, loop.stop);
    loop.mono = analysisMono.data();
    return shouldStop (generation) ? Read::moved : Read::ok;
}

bool AnalysisWorker::findKey (const LoopUnderAnalysis& loop, Findings& f)
{
    stage.store (Stage::key);
    // A profile that fades by a quarter per loop, so the key follows the music slowly.
    double chroma[12] {};
    computeChroma (chroma, loop.mono, loop.numSamples, loop.rate, loop.stop);
    if (stopRequested (loop.stop))
        return false;

    for (int k = 0; k < 12; ++k)
        f.accumulator[k] = 0.75 * chromaAccumulator[k] + chroma[k];
    f.keyFound = estimateKey (f.accumulator, f.root, f.minor);
    return true;
}

bool AnalysisWorker::findTransients (const LoopUnderAnalysis& loop, Findings& f)
{
    stage.store (Stage::transients);
    f.atTransients = loop.division == pl::transientDivision;
    if (! f.atTransients)
        return true;

    // A live loop's missing onsets continue the step grid, held at its last sample.
    const std::vector<int> onsets = detectTransients (loop.mono, loop.numSamples, loop.rate, loop.numSteps, loop.stop);
    if (stopRequested (loop.stop))
        return false;
    for (int j = 0; j < pl::maxSteps; ++j)
        f.starts[j] = j < (int) onsets.size() ? onsets[(size_t) j]
                                              : chops::liveFallbackStart (j, loop.stepSamples, loop.numSamples);
    return true;
}

bool AnalysisWorker::tuneChops (const LoopUnderAnalysis& loop, Findings& f)
{
    stage.store (Stage::tuning);
    // The key to tune to: the detected one, or the model's when automatic key is off.
    int root = f.root;
    bool minor = f.minor;
    if (const Snapshot* snap = snapshots.acquire (SnapshotReader::analysis))
    {
        if (! snap->model.autoKey)
        {
            root = snap->model.keyRoot;
            minor = snap->model.keyMinor;
        }
    }
    snapshots.release (SnapshotReader::analysis);

    // The loop's chops as the audio thread lays them out; each is tuned from one step of
    // audio at its start, whatever the chop's own length.
    ChopView chopsOfLoop;
    chops::layOutLiveLoop (chopsOfLoop, f.atTransients ? &f.starts : nullptr, loop.stepSamples, loop.numSteps,
                           loop.numSamples);
    for (int j = 0; j < loop.numSteps; ++j)
    {
        if (stopRequested (loop.stop))
            return false;
        const int start = chopsOfLoop.starts[j];
        const int len = juce::jmin ((int) loop.stepSamples, loop.numSamples - start);
        f.tuning[j] = chopTuningOffset (loop.mono, start, len, loop.rate, root, minor, loop.stop);
    }
    return ! stopRequested (loop.stop);
}

void AnalysisWorker::publish (const LoopUnderAnalysis& loop, const Findings& f)
{
    std::copy (std::begin (f.accumulator), std::end (f.accumulator), std::begin (chromaAccumulator));
    if (f.keyFound)
        published.storeDetectedKey (f.root, f.minor);

    if (f.atTransients)
    {
        for (int j = 0; j < pl::maxSteps; ++j)
            results.transientStarts[j].store (f.starts[j]);
        results.transientGeneration.store (loop.generation);
    }
    for (int j = 0; j < loop.numSteps; ++j) // the chops past the pattern keep their values
        results.analysisTuning[j].store (f.tuning[j]);

    markAnalysed (loop.generation);
}
