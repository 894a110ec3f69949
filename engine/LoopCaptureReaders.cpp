// The other threads' side of live capture: copying a loop out of the capture buffers
// consistently, and the mailbox through which the audio thread publishes the source
// loop's chop view.
#include "LoopCapture.h"

#include <cstring>
#include <thread>

// Seqlock writer. The sequence is odd while the fields are being rewritten and even once they are
// complete, so readMailbox can reject a torn read by comparing the sequence before and after. The
// sequence is read and bumped with plain relaxed operations rather than one atomic step, so only
// one thread may publish at a time.
void LoopCapture::publishLiveChops() noexcept
{
    auto& box = liveChopsMailbox;
    const unsigned seq = box.sequence.load (std::memory_order_relaxed);
    box.sequence.store (seq + 1, std::memory_order_relaxed);
    // This fence keeps the odd sequence ordered before every field store below. Without it, a
    // reader could see new fields under the old even sequence and accept them.
    std::atomic_thread_fence (std::memory_order_release);

    box.bufferIndex.store (source.bufferIndex, std::memory_order_relaxed);
    box.length.store (liveChops.length, std::memory_order_relaxed);
    box.numChops.store (liveChops.numChops, std::memory_order_relaxed);
    box.generation.store (source.generation, std::memory_order_relaxed);
    // Every one of the maxSteps slots is copied, including those past numChops, so a reader never
    // sees slots left from an older publish.
    for (int i = 0; i < pl::maxSteps; ++i)
    {
        box.starts[i].store (liveChops.starts[i], std::memory_order_relaxed);
        box.lengths[i].store (liveChops.lengths[i], std::memory_order_relaxed);
        box.tuning[i].store (liveChops.tuning[i], std::memory_order_relaxed);
    }

    // Even again. This release store makes every field above visible to a reader that acquires
    // this value.
    box.sequence.store (seq + 2, std::memory_order_release);
}

// Runs use on capture buffer bufferIndex only while that buffer still belongs to the given
// generation, either as the pending captured loop (when pendingToo) or as the playing source. When
// neither holds, it returns false without calling use; otherwise it returns use's result.
bool LoopCapture::withBufferMarked (CaptureReader reader, int generation, int bufferIndex, bool pendingToo,
                                    const std::function<bool (const juce::AudioBuffer<float>&)>& use)
{
    // There are only three capture buffers, and captureBuffers is indexed with this value below.
    if (bufferIndex < 0 || bufferIndex > 2)
        return false;

    const int r = (int) reader;
    // Held across both the check and use, so anything else that takes captureResizeLock waits
    // until the read ends.
    std::lock_guard<std::mutex> resize (captureResizeLock);

    // Marked first, checked second: from here on the audio thread does not write it. The
    // mark goes also when use throws (a copy that ran out of memory): a mark left behind
    // would keep the audio thread out of that buffer until this reader's next read.
    struct Mark
    {
        std::atomic<int>& reader;
        ~Mark() { reader.store (-1); }
    } mark { captureReader[r] };
    mark.reader.store (bufferIndex);
    // pendingToo lets the caller accept a loop that has been captured but is not yet the source.
    // readCapturedLoop passes false and accepts only the playing source.
    const bool stillPending =
        pendingToo && capturedLoop.generation.load() == generation && capturedLoop.bufferIndex.load() == bufferIndex;
    const bool stillSource = sourceGeneration.load() == generation && sourceBufferIndex.load() == bufferIndex;
    // If neither check matches, use never runs and Mark's destructor still clears the mark.
    return (stillPending || stillSource) && use (captureBuffers[bufferIndex]);
}

// Copies the first length samples of both channels into destination, clipped to the buffer's size.
// Returns false for a non-positive length, a stale buffer, a mono buffer or a stop request. On a
// false from a stop, destination has already been resized and partly filled.
bool LoopCapture::copyLoop (CaptureReader reader, int generation, int bufferIndex, int length,
                            juce::AudioBuffer<float>& destination, const StopRequest& stop)
{
    if (length <= 0)
        return false;

    return withBufferMarked (reader, generation, bufferIndex, true,
                             [&] (const juce::AudioBuffer<float>& from)
                             {
                                 const int n = juce::jmin (length, from.getNumSamples());
                                 if (n <= 0 || from.getNumChannels() < 2)
                                     return false;

                                 // Block by block: a long loop copied into new memory takes a while.
                                 constexpr int block = 1 << 16;
                                 // avoidReallocating reuses a large enough existing allocation.
                                 // Nothing is cleared, because every sample up to n is overwritten
                                 // below.
                                 destination.setSize (2, n, false, false, true);
                                 for (int start = 0; start < n; start += block)
                                 {
                                     // The stop is checked before each 65536-sample block, so it
                                     // takes effect within one block.
                                     if (stopRequested (stop))
                                         return false;
                                     // The last block is the remainder. For n = 150000, the blocks
                                     // copy 65536, 65536 and 18928 samples.
                                     const auto bytes = sizeof (float) * (size_t) juce::jmin (block, n - start);
                                     for (int ch = 0; ch < 2; ++ch)
                                         std::memcpy (destination.getWritePointer (ch, start),
                                                      from.getReadPointer (ch, start), bytes);
                                 }
                                 return true;
                             });
}

// The source loop's chop view as the mailbox last had it, read consistently; false when
// no loop plays.
bool LoopCapture::readMailbox (ChopView& v, int& bufferIndex, int& generation) const
{
    const auto& box = liveChopsMailbox;
    // At most eight tries. Each try that meets a write in progress or a changed sequence is
    // retried, and after eight failures the caller sees false, just as when no loop plays.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const unsigned before = box.sequence.load (std::memory_order_acquire);
        // An odd sequence means publishLiveChops is mid-write. Yielding gives the writer time to
        // finish.
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        bufferIndex = box.bufferIndex.load (std::memory_order_relaxed);
        v.length = box.length.load (std::memory_order_relaxed);
        v.numChops = box.numChops.load (std::memory_order_relaxed);
        generation = box.generation.load (std::memory_order_relaxed);
        for (int i = 0; i < pl::maxSteps; ++i)
        {
            v.starts[i] = box.starts[i].load (std::memory_order_relaxed);
            v.lengths[i] = box.lengths[i].load (std::memory_order_relaxed);
            v.tuning[i] = box.tuning[i].load (std::memory_order_relaxed);
        }
        // Keeps the field loads above ordered before the second sequence load, so a write that
        // began during them shows up as a changed sequence.
        std::atomic_thread_fence (std::memory_order_acquire);
        // An unchanged sequence means all fields come from one publish. The result is then false
        // only when that publish has no buffer or no length.
        if (box.sequence.load (std::memory_order_relaxed) == before)
            return bufferIndex >= 0 && v.length > 0;
    }
    return false;
}

// Copies the source loop plus up to guardSamples past its end, then points view at the copy rather
// than the capture buffer. When the buffer holds fewer than length + guardSamples samples, n is
// the buffer size and view.length is clipped to it.
bool LoopCapture::copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view, double sampleRate)
{
    return readCapturedLoop (
        [&] (const juce::AudioBuffer<float>& from, const ChopView& v)
        {
            // Samples past the loop keep interpolation at its end inside the copy.
            const int n = juce::jmin (v.length + pl::guardSamples, from.getNumSamples());
            destination.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                destination.copyFrom (ch, 0, from, ch, 0, n);
            view = v;
            view.length = juce::jmin (v.length, n);
            view.buffer = &destination;
        },
        sampleRate);
}

// Reads the mailbox, then marks the named buffer while read runs on it. The view carries
// sampleRate and points at the capture buffer itself, which the audio thread leaves alone only
// until read returns.
bool LoopCapture::readCapturedLoop (const std::function<void (const juce::AudioBuffer<float>&, const ChopView&)>& read,
                                    double sampleRate)
{
    // Between the mailbox read and the marking, the audio thread may move the source to another
    // buffer or generation. withBufferMarked then refuses, and the mailbox is read afresh.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        ChopView v;
        int bufferIndex = -1, generation = 0;
        // No loop plays, or the mailbox stayed busy for all its tries; either way there is nothing
        // to retry here.
        if (! readMailbox (v, bufferIndex, generation))
            return false;

        const bool done = withBufferMarked (CaptureReader::message, generation, bufferIndex, false,
                                            [&] (const juce::AudioBuffer<float>& buffer)
                                            {
                                                // The published length can exceed the buffer's
                                                // current size, and clipping keeps the reader within
                                                // it.
                                                v.length = juce::jmin (v.length, buffer.getNumSamples());
                                                v.sampleRate = sampleRate;
                                                v.buffer = &buffer;
                                                read (buffer, v);
                                                return true;
                                            });
        if (done)
            return true;
    }
    return false;
}
