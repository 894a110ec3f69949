#include "AnalysisWorker.h"
#include "Analysis.h"
#include "ChopLayout.h"

#include <new>

AnalysisWorker::AnalysisWorker (LoopCapture& c, SnapshotExchange& s, PublishedValues& p, const std::atomic<double>& rate)
    : juce::Thread ("PLIMO analisis"), capture (c), snapshots (s), published (p), sampleRate (rate)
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
    signalThreadShouldExit();
    capture.completion.post();
    stopThread (2000);
}

void AnalysisWorker::run()
{
    int lastGeneration = -1;

    while (! threadShouldExit())
    {
        capture.completion.wait (500);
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
            // Not enough memory for this loop's analysis; the next loop gets another try.
        }
    }
}

void AnalysisWorker::analysePass (int generation)
{
    const auto& loop = capture.capturedLoop;
    const int bufferIndex = loop.bufferIndex.load();
    const int length = loop.length.load();
    const int numSteps = juce::jlimit (0, pl::maxSteps, loop.numSteps.load());
    const int division = loop.division.load();
    const double stepSamples = loop.stepSamples.load();

    if (bufferIndex < 0 || length < 2048 || ! (stepSamples >= 64.0))
        return;

    if (! capture.copyFinishedLoop (CaptureReader::analysis, generation, bufferIndex, length, analysisCopy))
        return; // a newer loop completed meanwhile; it is analysed next

    // The description is written field by field before its generation: if any field
    // moved while it was read, the fields may mix two loops, so leave it to the next pass.
    if (loop.generation.load() != generation || loop.bufferIndex.load() != bufferIndex || loop.length.load() != length
        || loop.division.load() != division || loop.stepSamples.load() != stepSamples
        || juce::jlimit (0, pl::maxSteps, loop.numSteps.load()) != numSteps)
        return;

    const int n = juce::jmin (length, analysisCopy.getNumSamples());
    if (n < 2048)
        return;

    const double rate = sampleRate.load();
    mixToMono (analysisCopy, n, analysisMono);
    const float* m = analysisMono.data();

    // Key: a profile that fades by a quarter per loop, so the key follows the music slowly.
    double chroma[12] {};
    computeChroma (chroma, m, n, rate);
    for (int k = 0; k < 12; ++k)
        chromaAccumulator[k] = 0.75 * chromaAccumulator[k] + chroma[k];

    int root = pl::defaultKeyRoot;
    bool minor = pl::defaultKeyMinor;
    if (estimateKey (chromaAccumulator, root, minor))
    {
        published.storeDetectedKey (root, minor);
    }

    // Transient starts; the generation goes last so the audio thread never pairs them
    // with another loop.
    int starts[pl::maxSteps] {};
    const bool atTransients = division == pl::transientDivision;
    if (atTransients)
    {
        const std::vector<int> onsets = detectTransients (m, n, rate, numSteps);
        for (int j = 0; j < pl::maxSteps; ++j)
        {
            starts[j] = j < (int) onsets.size() ? onsets[(size_t) j] : chops::liveFallbackStart (j, stepSamples, n);
            results.transientStarts[j].store (starts[j]);
        }
        results.transientGeneration.store (generation);
    }

    // The few model fields the pass needs, copied so that no snapshot is held across it.
    bool hasSnapshot = false, autoKey = true, keyMinor = true, live = true;
    int keyRoot = pl::defaultKeyRoot;
    if (const Snapshot* snap = snapshots.acquire (SnapshotReader::analysis))
    {
        hasSnapshot = true;
        autoKey = snap->model.autoKey;
        keyRoot = snap->model.keyRoot;
        keyMinor = snap->model.keyMinor;
        live = snap->model.live;
    }
    snapshots.release (SnapshotReader::analysis);

    if (hasSnapshot && ! autoKey)
    {
        root = keyRoot;
        minor = keyMinor;
    }

    // The loop's chops as the audio thread lays them out; each is tuned from one step
    // of audio at its start, whatever the chop's own length.
    ChopView chopsOfLoop;
    chops::layOutLiveLoop (chopsOfLoop, atTransients ? &starts : nullptr, stepSamples, numSteps, n);

    const bool showTuning = ! hasSnapshot || live;
    for (int j = 0; j < numSteps; ++j)
    {
        const int start = chopsOfLoop.starts[j];
        const int len = juce::jmin ((int) stepSamples, n - start);
        const float offset = chopTuningOffset (m, start, len, rate, root, minor);
        results.analysisTuning[j].store (offset);
        if (showTuning)
            published.displayTuning[j].store (offset);
    }
}
