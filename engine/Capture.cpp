// Live capture of the host input, loop by loop, and the hand-over of finished loops
// to the analysis thread and the message thread.
//
// The audio thread writes one capture buffer while the other holds the last finished
// loop. A reader (analysis pass, WAV export) marks the buffer it copies in
// captureReader and then checks that no newer loop has completed; the audio thread,
// after completing a loop, checks the marks and stores nothing into a marked buffer
// (that pass is then discarded at its boundary). The marks and the generation are
// sequentially consistent atomics, so either the reader sees the new generation and
// gives up, or the audio thread sees the mark and keeps out: no sample is ever read
// while it is written, and the audio thread never waits.
#include "PlimoProcessor.h"

bool PlimoProcessor::writeBufferHeld() const noexcept
{
    return captureReader[0].load() == captureWriteIndex || captureReader[1].load() == captureWriteIndex;
}

void PlimoProcessor::completeCapturePass (double samplesPerBeat, const RenderSettings& settings, int division) noexcept
{
    capturedLength = captureWritten;
    captureWriteIndex = 1 - captureWriteIndex;
    captureWritten = 0;
    capturedSamplesPerBeat = samplesPerBeat;
    capturedStepSamples = settings.stepBeats * samplesPerBeat;
    loopCaptured.store (true);
    ++captureGeneration;

    capturedLoop.bufferIndex.store (1 - captureWriteIndex);
    capturedLoop.length.store (capturedLength);
    capturedLoop.stepSamples.store (capturedStepSamples);
    capturedLoop.numSteps.store (settings.numSteps);
    capturedLoop.division.store (division);
    capturedLoop.generation.store (captureGeneration);

    analysisWakeup.post();
}

void PlimoProcessor::captureBlock (const float* left, const float* right, int n, double startBeat,
                                   double samplesPerBeat, const Snapshot& snap, const RenderSettings& settings,
                                   double loopBeats) noexcept
{
    const bool frozen = snap.model.freeze;

    if (std::abs (loopBeats - captureLoopBeats) > 1e-9)
    {
        captureLoopBeats = loopBeats;
        captureWritten = 0;
        captureLastLoop = noLoop;
        capturePassDirty = false;
    }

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
                        completeCapturePass (samplesPerBeat, settings, snap.model.division);
                    }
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

void PlimoProcessor::publishLiveChops() noexcept
{
    auto& box = liveChopsMailbox;
    const unsigned seq = box.sequence.load (std::memory_order_relaxed);
    box.sequence.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    box.bufferIndex.store (loopCaptured.load() ? 1 - captureWriteIndex : -1, std::memory_order_relaxed);
    box.length.store (liveChops.length, std::memory_order_relaxed);
    box.numChops.store (liveChops.numChops, std::memory_order_relaxed);
    box.captureGeneration.store (captureGeneration, std::memory_order_relaxed);
    for (int i = 0; i < 16; ++i)
    {
        box.starts[i].store (liveChops.starts[i], std::memory_order_relaxed);
        box.lengths[i].store (liveChops.lengths[i], std::memory_order_relaxed);
        box.tuning[i].store (liveChops.tuning[i], std::memory_order_relaxed);
    }

    box.sequence.store (seq + 2, std::memory_order_release);
}

bool PlimoProcessor::copyFinishedLoop (int reader, int generation, int bufferIndex, int length,
                                       juce::AudioBuffer<float>& destination)
{
    if (reader < 0 || reader > 1 || bufferIndex < 0 || bufferIndex > 1 || length <= 0)
        return false;

    std::lock_guard<std::mutex> resize (captureResizeLock);

    captureReader[reader].store (bufferIndex);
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

    captureReader[reader].store (-1);
    return ok;
}

bool PlimoProcessor::copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view)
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
        for (int i = 0; i < 16; ++i)
        {
            v.starts[i] = box.starts[i].load (std::memory_order_relaxed);
            v.lengths[i] = box.lengths[i].load (std::memory_order_relaxed);
            v.tuning[i] = box.tuning[i].load (std::memory_order_relaxed);
        }
        std::atomic_thread_fence (std::memory_order_acquire);
        if (box.sequence.load (std::memory_order_relaxed) != before)
            continue;

        if (bufferIndex < 0 || v.length <= 0)
            return false;

        // Four samples past the loop keep interpolation at its end inside the copy.
        if (! copyFinishedLoop (1, generation, bufferIndex, v.length + 4, destination))
            continue;

        v.length = juce::jmin (v.length, destination.getNumSamples());
        v.sampleRate = sampleRate.load();
        v.buffer = &destination;
        view = v;
        return true;
    }
    return false;
}
