/*
 * Records host input loop by loop into two buffers: the audio thread writes one while the other
 * holds the last finished loop. captureBlock maps each sample to a loop index and offset, and
 * completePass flips the write index, bumps the generation and publishes the loop's description
 * before posting the wake-up. updateLiveChops lays chops over the finished loop and publishes them
 * through a sequence-counted mailbox that copyCapturedLoop reads without locking. Readers mark the
 * buffer they copy and recheck the generation, so the audio thread skips a marked buffer rather
 * than waiting. allocate and install must not run alongside captureBlock.
 */
#include "LoopCapture.h"
#include "ChopLayout.h"

#include <cmath>
#include <cstring>
#include <thread>

// Only a reference is kept, so the flag must outlive this object.
LoopCapture::LoopCapture (std::atomic<bool>& loopCapturedFlag) noexcept
    : loopCaptured (loopCapturedFlag)
{
}

LoopCapture::Allocation LoopCapture::allocate (double sampleRate) const
{
    Allocation a;
    // Capacity is truncated to whole samples; captureBlock never writes the guard samples behind
    // it, so they stay cleared.
    a.capacity = (int) (sampleRate * pl::captureSeconds);
    const int size = a.capacity + pl::guardSamples;
    // Reuse needs both current buffers to be stereo at exactly this size already; then nothing is
    // allocated and install only clears them.
    a.reuse = true;
    for (const auto& b : captureBuffers)
        a.reuse = a.reuse && b.getNumChannels() == 2 && b.getNumSamples() == size;
    // Allocating here, in a const method, means a failure leaves the live buffers as they were.
    if (! a.reuse)
        for (auto& b : a.buffers)
            b.setSize (2, size);
    return a;
}

void LoopCapture::install (Allocation&& allocation) noexcept
{
    // Readers copying a finished loop hold this lock; none of them may see the buffers
    // while they are swapped.
    std::lock_guard<std::mutex> resize (captureResizeLock);
    captureCapacity = allocation.capacity;
    for (int i = 0; i < 2; ++i)
    {
        // The old buffers are swapped into allocation and freed along with it, not here under the
        // lock.
        if (! allocation.reuse)
            std::swap (captureBuffers[i], allocation.buffers[i]);
        captureBuffers[i].clear();
    }
    // The raw pointers must be taken again after every install, because swapping moves the storage
    // that captureBlock writes through.
    for (int i = 0; i < 2; ++i)
        for (int ch = 0; ch < 2; ++ch)
            captureChannels[i][ch] = captureBuffers[i].getWritePointer (ch);

    captureWriteIndex = 0;
    // Resetting the pass state makes the next sample start a fresh pass instead of completing one
    // against the old buffers.
    captureLastLoop = noLoop;
    captureWritten = 0;
    capturedLength = 0;
    capturePassDirty = false;
    loopCaptured.store (false);
    // Index -1 makes every reader's copy attempt fail until a new loop completes;
    // captureGeneration keeps counting.
    capturedLoop.bufferIndex.store (-1);
    liveChopsMailbox.bufferIndex.store (-1);
}

bool LoopCapture::writeBufferHeld() const noexcept
{
    return captureReader[0].load() == captureWriteIndex || captureReader[1].load() == captureWriteIndex;
}

void LoopCapture::completePass (double samplesPerBeat, const Pattern& pattern) noexcept
{
    // The finished loop's length is the pass's high-water mark; writing then moves to the other
    // buffer.
    capturedLength = captureWritten;
    captureWriteIndex = 1 - captureWriteIndex;
    captureWritten = 0;
    capturedSamplesPerBeat = samplesPerBeat;
    capturedStepSamples = pattern.stepBeats * samplesPerBeat;
    loopCaptured.store (true);
    ++captureGeneration;

    capturedLoop.bufferIndex.store (1 - captureWriteIndex);
    capturedLoop.length.store (capturedLength);
    capturedLoop.stepSamples.store (capturedStepSamples);
    capturedLoop.numSteps.store (pattern.numSteps);
    capturedLoop.division.store (pattern.division);
    // Generation is stored after the rest of the description, which readers check it against.
    capturedLoop.generation.store (captureGeneration);

    // Posted last, so the woken analysis finds the whole description already stored.
    completion.post();
}

void LoopCapture::captureBlock (const float* left, const float* right, int n, double startBeat, double samplesPerBeat,
                                const Pattern& pattern) noexcept
{
    const double loopBeats = pattern.loopBeats;
    const bool frozen = pattern.frozen;

    // A new loop length restarts the pass, since offsets laid out for the old length would not
    // line up.
    if (std::abs (loopBeats - captureLoopBeats) > 1e-9)
    {
        captureLoopBeats = loopBeats;
        captureWritten = 0;
        captureLastLoop = noLoop;
        capturePassDirty = false;
    }

    // A pass must reach 90% of the loop to complete: 4 beats at 24000 samples per beat is 96000
    // samples, so completeAbove is 86400.
    const int completeAbove = (int) (loopBeats * samplesPerBeat * 0.9);
    const double loopSamples = loopBeats * samplesPerBeat;
    bool blocked = writeBufferHeld();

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
            // Only the next loop index with enough written completes a pass; a jump or a short
            // pass is dropped in the branch below unless frozen.
            if (captureLastLoop != noLoop && loop == captureLastLoop + 1 && captureWritten > completeAbove)
            {
                if (! frozen)
                {
                    if (capturePassDirty)
                    {
                        // Part of this pass could not be stored: it is not a whole loop.
                        captureWritten = 0;
                        capturePassDirty = false;
                    }
                    else
                    {
                        completePass (samplesPerBeat, pattern);
                    }
                    // The write index just changed, so the check for a reader holding the new
                    // write buffer is made again.
                    blocked = writeBufferHeld();
                }
            }
            else if (! frozen)
            {
                captureWritten = 0;
                capturePassDirty = false;
            }
            captureLastLoop = loop;
        }

        if (frozen)
            continue;

        const int offset = (int) position;
        // Offsets beyond the capacity are skipped, so captureWritten never exceeds
        // captureCapacity.
        if (offset < 0 || offset >= captureCapacity)
            continue;

        if (blocked)
        {
            // A skipped sample taints the pass, so it is discarded at the boundary instead of
            // completing with gaps.
            capturePassDirty = true;
            continue;
        }

        captureChannels[captureWriteIndex][0][offset] = left[i];
        captureChannels[captureWriteIndex][1][offset] = right[i];
        // captureWritten is a high-water mark, not a count, so earlier offsets never lower it.
        captureWritten = juce::jmax (captureWritten, offset + 1);
    }
}

void LoopCapture::updateLiveChops (int numSteps, bool atTransients, const AnalysisResults& results,
                                   double sampleRate) noexcept
{
    liveChops.buffer = &captureBuffers[1 - captureWriteIndex];
    liveChops.length = capturedLength;
    liveChops.sampleRate = sampleRate;
    liveChops.numChops = numSteps;

    // Transient starts count only for the loop they were found in.
    int starts[pl::maxSteps];
    const bool useTransients = atTransients && results.transientGeneration.load() == captureGeneration;
    for (int i = 0; i < pl::maxSteps; ++i)
    {
        starts[i] = results.transientStarts[i].load();
        liveChops.tuning[i] = results.analysisTuning[i].load();
    }
    chops::layOutLiveLoop (liveChops, useTransients ? &starts : nullptr, capturedStepSamples, numSteps, capturedLength);

    publishLiveChops();
}

void LoopCapture::publishLiveChops() noexcept
{
    auto& box = liveChopsMailbox;
    // An odd sequence marks a write in progress; the release fence keeps the odd count ahead of
    // the data stores.
    const unsigned seq = box.sequence.load (std::memory_order_relaxed);
    box.sequence.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    box.bufferIndex.store (loopCaptured.load() ? 1 - captureWriteIndex : -1, std::memory_order_relaxed);
    box.length.store (liveChops.length, std::memory_order_relaxed);
    box.numChops.store (liveChops.numChops, std::memory_order_relaxed);
    box.captureGeneration.store (captureGeneration, std::memory_order_relaxed);
    for (int i = 0; i < pl::maxSteps; ++i)
    {
        box.starts[i].store (liveChops.starts[i], std::memory_order_relaxed);
        box.lengths[i].store (liveChops.lengths[i], std::memory_order_relaxed);
        box.tuning[i].store (liveChops.tuning[i], std::memory_order_relaxed);
    }

    box.sequence.store (seq + 2, std::memory_order_release);
}

bool LoopCapture::copyFinishedLoop (CaptureReader reader, int generation, int bufferIndex, int length,
                                    juce::AudioBuffer<float>& destination)
{
    if (bufferIndex < 0 || bufferIndex > 1 || length <= 0)
        return false;

    const int r = (int) reader;
    std::lock_guard<std::mutex> resize (captureResizeLock);

    captureReader[r].store (bufferIndex);
    bool ok = capturedLoop.generation.load() == generation && capturedLoop.bufferIndex.load() == bufferIndex;

    if (ok)
    {
        const auto& source = captureBuffers[bufferIndex];
        const int n = juce::jmin (length, source.getNumSamples());
        ok = n > 0 && source.getNumChannels() >= 2;
        if (ok)
        {
            destination.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (destination.getWritePointer (ch), source.getReadPointer (ch), sizeof (float) * (size_t) n);
        }
    }

    // The mark is cleared on every path, so the audio thread may write this buffer again.
    captureReader[r].store (-1);
    return ok;
}

bool LoopCapture::copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view, double sampleRate)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto& box = liveChopsMailbox;
        ChopView v;
        int bufferIndex = -1, generation = 0;

        const unsigned before = box.sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        bufferIndex = box.bufferIndex.load (std::memory_order_relaxed);
        v.length = box.length.load (std::memory_order_relaxed);
        v.numChops = box.numChops.load (std::memory_order_relaxed);
        generation = box.captureGeneration.load (std::memory_order_relaxed);
        for (int i = 0; i < pl::maxSteps; ++i)
        {
            v.starts[i] = box.starts[i].load (std::memory_order_relaxed);
            v.lengths[i] = box.lengths[i].load (std::memory_order_relaxed);
            v.tuning[i] = box.tuning[i].load (std::memory_order_relaxed);
        }
        std::atomic_thread_fence (std::memory_order_acquire);
        if (box.sequence.load (std::memory_order_relaxed) != before)
            continue;

        // An empty mailbox is a final answer, not a torn read, so there is no retry.
        if (bufferIndex < 0 || v.length <= 0)
            return false;

        // Samples past the loop keep interpolation at its end inside the copy.
        if (! copyFinishedLoop (CaptureReader::message, generation, bufferIndex, v.length + pl::guardSamples,
                                destination))
            continue;

        v.length = juce::jmin (v.length, destination.getNumSamples());
        v.sampleRate = sampleRate;
        v.buffer = &destination;
        view = v;
        return true;
    }
    return false;
}
