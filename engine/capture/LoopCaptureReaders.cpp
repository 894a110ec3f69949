// The other threads' side of live capture: the analysis copying a loop out of the capture
// buffers consistently, the copies it keeps for the message thread, and the mailbox
// through which the audio thread publishes the source loop's chop view.
#include "capture/LoopCapture.h"

#include <cstring>
#include <thread>

void LoopCapture::publishLiveChops() noexcept
{
    auto& box = liveChopsMailbox;
    const unsigned seq = box.sequence.load (std::memory_order_relaxed);
    box.sequence.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    box.bufferIndex.store (source.bufferIndex, std::memory_order_relaxed);
    box.length.store (liveChops.length, std::memory_order_relaxed);
    box.numChops.store (liveChops.numChops, std::memory_order_relaxed);
    box.generation.store (source.generation, std::memory_order_relaxed);
    for (int i = 0; i < pl::maxSteps; ++i)
    {
        box.starts[i].store (liveChops.starts[i], std::memory_order_relaxed);
        box.lengths[i].store (liveChops.lengths[i], std::memory_order_relaxed);
        box.tuning[i].store (liveChops.tuning[i], std::memory_order_relaxed);
    }

    box.sequence.store (seq + 2, std::memory_order_release);
}

bool LoopCapture::withBufferMarked (int generation, int bufferIndex,
                                    const std::function<bool (const juce::AudioBuffer<float>&)>& use)
{
    if (bufferIndex < 0 || bufferIndex > 2)
        return false;

    std::lock_guard<std::mutex> resize (captureResizeLock);

    // Marked first, checked second: from here on the audio thread does not write it. The
    // mark goes also when use throws (a copy that ran out of memory): a mark left behind
    // would keep the audio thread out of that buffer until the next read.
    struct Mark
    {
        std::atomic<int>& reader;
        ~Mark() { reader.store (-1); }
    } mark { captureReader };
    mark.reader.store (bufferIndex);
    const bool stillPending =
        capturedLoop.generation.load() == generation && capturedLoop.bufferIndex.load() == bufferIndex;
    const bool stillSource = sourceGeneration.load() == generation && sourceBufferIndex.load() == bufferIndex;
    return (stillPending || stillSource) && use (captureBuffers[bufferIndex]);
}

bool LoopCapture::copyLoop (int generation, int bufferIndex, int length, juce::AudioBuffer<float>& destination,
                            const StopRequest& stop)
{
    if (length <= 0)
        return false;

    return withBufferMarked (generation, bufferIndex,
                             [&] (const juce::AudioBuffer<float>& from)
                             {
                                 const int n = juce::jmin (length, from.getNumSamples());
                                 if (n <= 0 || from.getNumChannels() < 2)
                                     return false;

                                 // Block by block: a long loop copied into new memory takes a while.
                                 constexpr int block = 1 << 16;
                                 destination.setSize (2, n, false, false, true);
                                 for (int start = 0; start < n; start += block)
                                 {
                                     if (stopRequested (stop))
                                         return false;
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
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const unsigned before = box.sequence.load (std::memory_order_acquire);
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
        std::atomic_thread_fence (std::memory_order_acquire);
        if (box.sequence.load (std::memory_order_relaxed) == before)
            return bufferIndex >= 0 && v.length > 0;
    }
    return false;
}

void LoopCapture::keepCopy (int generation, LoopCopies::Audio audio)
{
    copies.keep (generation, std::move (audio), sourceGeneration.load());
}

bool LoopCapture::readSourceChops (ChopView& view, int& generation) const
{
    int bufferIndex = -1;
    return readMailbox (view, bufferIndex, generation);
}

bool LoopCapture::copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view, double sampleRate)
{
    // A newer loop may start to play between the two reads; its copy is kept by then.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        ChopView v;
        int generation = 0;
        if (! readSourceChops (v, generation))
            return false;
        const auto audio = copyOf (generation);
        if (audio == nullptr || audio->getNumChannels() < 2)
            continue;

        // Samples past the loop keep interpolation at its end inside the copy.
        const int n = juce::jmin (v.length + pl::guardSamples, audio->getNumSamples());
        if (n <= 0)
            return false;
        destination.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            destination.copyFrom (ch, 0, *audio, ch, 0, n);
        view = v;
        view.length = juce::jmin (v.length, n);
        view.sampleRate = sampleRate;
        view.buffer = &destination;
        return true;
    }
    return false;
}
