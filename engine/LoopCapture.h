#pragma once

#include "AnalysisResults.h"
#include "ChopView.h"
#include "Wakeup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

// Who copies a finished loop out of the capture buffers.
enum class CaptureReader : int
{
    analysis = 0,
    message = 1
};

// Live capture of the host input, one pattern loop at a time, into a double buffer.
//
// The audio thread writes one buffer while the other holds the last finished loop. A
// reader (the analysis pass, the WAV export, the editor's overview) marks the buffer it
// copies and then checks that no newer loop has completed; the audio thread, after
// completing a loop, checks the marks and stores nothing into a marked buffer (that pass
// is then discarded at its boundary). Marks and generation are sequentially consistent
// atomics, so either the reader sees the new generation and gives up, or the audio
// thread sees the mark and keeps out: no sample is read while it is written, and the
// audio thread never waits.
class LoopCapture
{
public:
    // loopCapturedFlag is set at every completion; the completion wake-up is posted after it.
    explicit LoopCapture (std::atomic<bool>& loopCapturedFlag) noexcept;

    // Preparing happens in two steps so that a failed allocation leaves the old buffers
    // whole: allocate the buffers for 34 s at a rate (may throw std::bad_alloc; nothing
    // changes), then install them, clear and start over (never throws). Readers copying
    // at that moment are waited for. [host thread, never during processBlock]
    struct Allocation
    {
        juce::AudioBuffer<float> buffers[2];
        int capacity = 0;
        bool reuse = false; // the buffers in use already have the size
    };
    Allocation allocate (double sampleRate) const;
    void install (Allocation&& allocation) noexcept;
    void prepare (double sampleRate) { install (allocate (sampleRate)); }

    bool isPrepared() const noexcept { return captureBuffers[0].getNumSamples() > 0; }

    // What one block's capture needs to know about the pattern.
    struct Pattern
    {
        double loopBeats = 4.0;   // loop length in beats
        double stepBeats = 0.25;  // step length in beats
        int numSteps = 16;
        int division = 1;
        bool frozen = false;
    };

    // Stores one block of input into the current pass, completing, discarding or
    // restarting passes at loop boundaries. [audio thread]
    void captureBlock (const float* left, const float* right, int n, double startBeat, double samplesPerBeat,
                       const Pattern& pattern) noexcept;

    // Rebuilds the chop view of the finished loop for numSteps steps, at the transient
    // starts when the analysis has them for this loop, and publishes it for other
    // threads. [audio thread]
    void updateLiveChops (int numSteps, bool atTransients, const AnalysisResults& results, double sampleRate) noexcept;

    // Copies `length` samples (bounded by the buffer) of capture buffer bufferIndex into
    // destination (resized, 2 channels) while the loop of that capture generation is
    // still the finished one. False when a newer loop completed or the buffers were
    // re-prepared meanwhile. [analysis thread / message thread, one caller per reader]
    bool copyFinishedLoop (CaptureReader reader, int generation, int bufferIndex, int length,
                           juce::AudioBuffer<float>& destination);

    // Copies the finished loop with its live chop view (the copy's view points into
    // destination). False when no loop is captured or it could not be copied
    // consistently. [message thread]
    bool copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view, double sampleRate);

    // The description of the finished loop that the analysis pass reads: generation is
    // written last and read first.
    struct CapturedLoop
    {
        std::atomic<int> bufferIndex { -1 };
        std::atomic<int> length { 0 };
        std::atomic<int> generation { 0 };
        std::atomic<int> numSteps { 16 };
        std::atomic<int> division { 1 };
        std::atomic<double> stepSamples { 0.0 };
    } capturedLoop;                                // [audio] writes, [analysis] reads

    // Posted after each completed loop and its description; the analysis waits on it.
    // Posting never blocks.
    Wakeup completion;

    static constexpr int64_t noLoop = std::numeric_limits<int64_t>::min();

    // The audio thread's own capture state. Tests and the audio path read it; nothing
    // else may, since it changes without synchronisation.
    juce::AudioBuffer<float> captureBuffers[2];    // [audio] writes; others copy through the calls above
    int captureWriteIndex = 0;                     // [audio] buffer being written
    int captureWritten = 0;                        // [audio] one past the highest offset of this pass
    int capturedLength = 0;                        // [audio] samples of the finished loop
    int captureCapacity = 0;                       // [audio] int(34 s x rate)
    double capturedSamplesPerBeat = 0.0;           // [audio]
    double capturedStepSamples = 0.0;              // [audio]
    int64_t captureLastLoop = noLoop;              // [audio] loop index of the last captured sample
    double captureLoopBeats = 0.0;                 // [audio] loop length of the current pass
    int captureGeneration = 0;                     // [audio] number of completed loops
    ChopView liveChops;                            // [audio]; other threads read the mailbox copy

    // Held while the buffers are resized and while a reader copies from them; never by
    // the audio thread. (Tests hold it to keep the analysis out of a capture.)
    std::mutex captureResizeLock;

private:
    bool writeBufferHeld() const noexcept;
    void completePass (double samplesPerBeat, const Pattern& pattern) noexcept;
    void publishLiveChops() noexcept;

    std::atomic<bool>& loopCaptured;

    float* captureChannels[2][2] {};               // [audio] raw pointers taken by prepare
    bool capturePassDirty = false;                 // [audio] part of this pass could not be stored

    // Index of the capture buffer each reader copies (-1 none).
    std::atomic<int> captureReader[2] { { -1 }, { -1 } };

    // The live chop view as the audio thread last built it, guarded by a sequence count
    // (odd while it is written).
    struct LiveChopsMailbox
    {
        std::atomic<unsigned> sequence { 0 };
        std::atomic<int> bufferIndex { -1 }, length { 0 }, numChops { 16 };
        std::atomic<int> starts[pl::maxSteps] {}, lengths[pl::maxSteps] {};
        std::atomic<float> tuning[pl::maxSteps] {};
        std::atomic<int> captureGeneration { 0 };
    } liveChopsMailbox;

    LoopCapture (const LoopCapture&) = delete;
    LoopCapture& operator= (const LoopCapture&) = delete;
};
