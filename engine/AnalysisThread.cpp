// The analysis thread: key, transients and per-chop tuning of every captured loop.
//
// It never touches the capture buffers in place: each pass first copies the finished
// loop through copyFinishedLoop, which refuses once a newer loop has completed (the
// audio thread never writes a buffer a reader holds). It reads the model only through
// a snapshot it marks while it copies four fields, and publishes results only through
// atomics, so the audio thread never waits for it.
#include "Analysis.h"
#include "PlimoProcessor.h"

#include <new>

void PlimoProcessor::run()
{
    int lastGeneration = -1;

    while (! threadShouldExit())
    {
        analysisWakeup.wait (500);
        if (threadShouldExit())
            break;

        const int generation = capturedLoop.generation.load();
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

void PlimoProcessor::analysePass (int generation)
{
    const int bufferIndex = capturedLoop.bufferIndex.load();
    const int length = capturedLoop.length.load();
    const int numSteps = juce::jlimit (0, 16, capturedLoop.numSteps.load());
    const int division = capturedLoop.division.load();
    const double stepSamples = capturedLoop.stepSamples.load();

    if (bufferIndex < 0 || length < 2048 || ! (stepSamples >= 64.0))
        return;

    if (! copyFinishedLoop (0, generation, bufferIndex, length, analysisCopy))
        return; // a newer loop completed meanwhile; it is analysed next

    // The description is written field by field before its generation: if any field
    // moved while it was read, the fields may mix two loops, so leave it to the next pass.
    if (capturedLoop.generation.load() != generation || capturedLoop.bufferIndex.load() != bufferIndex
        || capturedLoop.length.load() != length || capturedLoop.division.load() != division
        || capturedLoop.stepSamples.load() != stepSamples
        || juce::jlimit (0, 16, capturedLoop.numSteps.load()) != numSteps)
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

    int root = 9;
    bool minor = true;
    if (estimateKey (chromaAccumulator, root, minor))
    {
        detectedKeyRoot.store (root);
        detectedKeyMinor.store (minor);
    }

    // Transient starts; the generation goes last so the audio thread never pairs
    // them with another loop.
    int starts[16] {};
    if (division == 6)
    {
        const std::vector<int> onsets = detectTransients (m, n, rate, numSteps);
        for (int j = 0; j < 16; ++j)
        {
            starts[j] = j < (int) onsets.size() ? onsets[(size_t) j]
                                                 : juce::jmin ((int) (j * stepSamples), n - 1);
            transientStarts[j].store (starts[j]);
        }
        transientGeneration.store (generation);
    }

    // The few model fields the pass needs, copied so that no snapshot is held across it.
    bool hasSnapshot = false, autoKey = true, keyMinor = true, live = true;
    int keyRoot = 9;
    if (const Snapshot* snap = acquireSnapshot (1))
    {
        hasSnapshot = true;
        autoKey = snap->model.autoKey;
        keyRoot = snap->model.keyRoot;
        keyMinor = snap->model.keyMinor;
        live = snap->model.live;
    }
    releaseSnapshot (1);

    if (hasSnapshot && ! autoKey)
    {
        root = keyRoot;
        minor = keyMinor;
    }

    const bool showTuning = ! hasSnapshot || live;
    for (int j = 0; j < numSteps; ++j)
    {
        const int start = division == 6 ? starts[j] : (int) (j * stepSamples);
        const int len = juce::jmin ((int) stepSamples, n - start);
        const float offset = chopTuningOffset (m, start, len, rate, root, minor);
        analysisTuning[j].store (offset);
        if (showTuning)
            displayTuning[j].store (offset);
    }
}
