// The audio thread's side of live capture: passes over the write buffer, completions,
// and the promotion of a completed loop to the source at a loop boundary.
#include "capture/LoopCapture.h"
#include "capture/ChopLayout.h"

#include <chrono>
#include <cmath>

LoopCapture::LoopCapture (std::atomic<bool>& loopCapturedFlag, AnalysisResults& analysisResults,
                          std::atomic<float> (&displayTuning)[pl::maxSteps]) noexcept
    : loopCaptured (loopCapturedFlag), results (analysisResults), shownTuning (displayTuning)
{
}

LoopCapture::Allocation LoopCapture::allocate (double sampleRate) const
{
    Allocation a;
    a.capacity = (int) (sampleRate * pl::captureSeconds);
    const int size = a.capacity + pl::guardSamples;
    a.reuse = true;
    for (const auto& b : captureBuffers)
        a.reuse = a.reuse && b.getNumChannels() == 2 && b.getNumSamples() == size;
    if (! a.reuse)
        for (auto& b : a.buffers)
            b.setSize (2, size);
    return a;
}

void LoopCapture::install (Allocation&& allocation) noexcept
{
    // Readers copying a loop hold this lock; none of them may see the buffers while they
    // are swapped.
    std::lock_guard<std::mutex> resize (captureResizeLock);
    captureCapacity = allocation.capacity;
    for (int i = 0; i < 3; ++i)
    {
        if (! allocation.reuse)
            std::swap (captureBuffers[i], allocation.buffers[i]);
        captureBuffers[i].clear();
        for (int ch = 0; ch < 2; ++ch)
            captureChannels[i][ch] = captureBuffers[i].getWritePointer (ch);
    }

    captureWriteIndex = 0;
    captureLastLoop = noLoop;
    captureWritten = 0;
    capturePassDirty = false;
    pending = {};
    source = {};
    boundaryWaits = 0;
    loopCaptured.store (false);
    capturedLoop.bufferIndex.store (-1);
    sourceBufferIndex.store (-1);
    liveChopsMailbox.bufferIndex.store (-1);
    copies.clear();
}

bool LoopCapture::bufferHeld (int index) const noexcept
{
    return captureReader.load() == index;
}

void LoopCapture::captureBlock (const float* left, const float* right, int n, double startBeat, double samplesPerBeat,
                                const Pattern& pattern) noexcept
{
    const double loopBeats = pattern.loopBeats;
    const bool frozen = pattern.frozen;

    if (std::abs (loopBeats - captureLoopBeats) > 1e-9)
    {
        captureLoopBeats = loopBeats;
        captureWritten = 0;
        captureLastLoop = noLoop;
        capturePassDirty = false;
    }

    const int completeAbove = (int) (loopBeats * samplesPerBeat * 0.9);
    const double loopSamples = loopBeats * samplesPerBeat;
    bool blocked = bufferHeld (captureWriteIndex);

    for (int i = 0; i < n; ++i)
    {
        const double beat = startBeat + i / samplesPerBeat;
        auto loop = (int64_t) std::floor (beat / loopBeats);

        // A position that is a whole sample often comes out a hair below it (P / spb * spb);
        // plain truncation would then store that sample one slot early and leave a stale
        // slot behind, about one in ten with a sample-aligned host. A millionth of a sample
        // puts it back; a sample nudged onto the loop end is the next loop's first.
        double position = (beat - (double) loop * loopBeats) * samplesPerBeat + 1.0e-6;
        if (position >= loopSamples)
        {
            ++loop;
            position -= loopSamples;
        }

        if (loop != captureLastLoop)
        {
            const bool complete =
                captureLastLoop != noLoop && loop == captureLastLoop + 1 && captureWritten > completeAbove;
            atBoundary (pattern, samplesPerBeat, complete);
            blocked = bufferHeld (captureWriteIndex);
            captureLastLoop = loop;
        }

        if (frozen)
            continue;

        const int offset = (int) position;
        if (offset < 0 || offset >= captureCapacity)
            continue;

        if (blocked)
        {
            capturePassDirty = true;
            continue;
        }

        captureChannels[captureWriteIndex][0][offset] = left[i];
        captureChannels[captureWriteIndex][1][offset] = right[i];
        captureWritten = juce::jmax (captureWritten, offset + 1);
    }
}

void LoopCapture::atBoundary (const Pattern& pattern, double samplesPerBeat, bool passComplete) noexcept
{
    // The loop completed earlier plays from here, if its analysis is done; then the pass
    // that ends here completes (or is discarded). While frozen only the first happens.
    promotePending (pattern.waitSeconds);

    if (pattern.frozen)
        return;

    if (passComplete && ! capturePassDirty)
        completePass (samplesPerBeat, pattern);
    else
        captureWritten = 0; // not a whole loop: start again in the same buffer

    capturePassDirty = false;
}

void LoopCapture::promotePending (double waitSeconds) noexcept
{
    if (pending.bufferIndex < 0)
        return;

    if (results.analysedGeneration.load() != pending.generation && waitSeconds > 0.0)
    {
        // Offline, or far ahead of real time: there is time to wait for the analysis.
        ++boundaryWaits;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (waitSeconds);
        while (results.analysedGeneration.load() != pending.generation && std::chrono::steady_clock::now() < deadline)
            results.done.wait (20);
    }

    if (results.analysedGeneration.load() != pending.generation)
        return; // late: a later boundary tries again

    source = pending;
    pending = {};
    sourceHasTransients = results.transientGeneration.load() == source.generation;
    for (int i = 0; i < pl::maxSteps; ++i)
    {
        sourceTuning[i] = results.analysisTuning[i].load();
        sourceStarts[i] = results.transientStarts[i].load();
        if (i < source.numSteps)
            shownTuning[i].store (sourceTuning[i]); // what the editor shows is what plays
    }

    sourceBufferIndex.store (source.bufferIndex);
    sourceGeneration.store (source.generation);
    loopCaptured.store (true);
}

void LoopCapture::completePass (double samplesPerBeat, const Pattern& pattern) noexcept
{
    // A pending loop still waiting here is dropped: the newer one takes its place.
    pending.bufferIndex = captureWriteIndex;
    pending.generation = ++captureGeneration;
    pending.length = captureWritten;
    pending.samplesPerBeat = samplesPerBeat;
    pending.stepSamples = pattern.stepBeats * samplesPerBeat;
    pending.numSteps = pattern.numSteps;
    pending.division = pattern.division;

    // The next pass goes into the buffer that is neither pending nor playing.
    for (int i = 0; i < 3; ++i)
        if (i != pending.bufferIndex && i != source.bufferIndex)
        {
            captureWriteIndex = i;
            break;
        }
    captureWritten = 0;

    capturedLoop.bufferIndex.store (pending.bufferIndex);
    capturedLoop.length.store (pending.length);
    capturedLoop.stepSamples.store (pending.stepSamples);
    capturedLoop.numSteps.store (pending.numSteps);
    capturedLoop.division.store (pending.division);
    capturedLoop.generation.store (pending.generation);

    completion.post();
}

void LoopCapture::updateLiveChops (int numSteps, bool atTransients, double sampleRate) noexcept
{
    liveChops.buffer = source.bufferIndex >= 0 ? &captureBuffers[source.bufferIndex] : &captureBuffers[0];
    liveChops.length = source.length;
    liveChops.sampleRate = sampleRate;
    liveChops.numChops = numSteps;
    for (int i = 0; i < pl::maxSteps; ++i)
        liveChops.tuning[i] = sourceTuning[i];

    const bool useTransients = atTransients && sourceHasTransients;
    chops::layOutLiveLoop (liveChops, useTransients ? &sourceStarts : nullptr, source.stepSamples, numSteps,
                           source.length);

    publishLiveChops();
}
