#pragma once

#include "analysis/AnalysisResults.h"
#include "analysis/StopRequest.h"
#include "analysis/Wakeup.h"
#include "capture/ChopView.h"
#include "capture/LoopCopies.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

// Live capture of the host input, one pattern loop at a time, in three buffers: the one
// being written, the loop just completed that waits for its analysis (pending), and the
// loop that plays (the source).
//
// A completed loop becomes the source at a loop boundary, together with its own
// analysis results: at the first boundary after it completed at which its analysis is
// done. So what plays is a function of the input, the transport and the state only, not
// of when the analysis thread happens to finish. In real time the audio thread never
// waits: a loop whose analysis is late waits for a later boundary (and is dropped when
// the next loop completes first). A host rendering offline or faster than real time has
// time to spare, and there the audio thread waits, bounded, for the analysis.
//
// The analysis pass is the only reader of the capture buffers. It marks the buffer it
// copies and then checks that it still holds the loop it asked for; the audio thread
// writes only the write buffer, and stores nothing into one the analysis marks (that pass
// is then discarded at its boundary). Marks and roles are sequentially consistent atomics,
// so either the reader sees the change and gives up, or the audio thread sees the mark
// and keeps out. The analysis keeps its copy of each loop (copies), and the message
// thread's readers (the editor's overview, the WAV export) take theirs from there: however
// often and whenever they read, the capture never loses a pass to them.
//
// Defined in LoopCapture.cpp (the audio thread's passes, completions and promotions) and
// LoopCaptureReaders.cpp (the copies for the other threads and the live chops' mailbox).
class LoopCapture
{
public:
    // loopCapturedFlag is set when the first loop becomes the source.
    LoopCapture (std::atomic<bool>& loopCapturedFlag, AnalysisResults& analysisResults,
                 std::atomic<float> (&displayTuning)[pl::maxSteps]) noexcept;

    // Preparing happens in two steps so that a failed allocation leaves the old buffers
    // whole: allocate the buffers for 34 s at a rate (may throw std::bad_alloc; nothing
    // changes), then install them, clear and start over (never throws). Readers copying
    // at that moment are waited for. [host] never during processBlock
    struct Allocation
    {
        juce::AudioBuffer<float> buffers[3];
        int capacity = 0;
        bool reuse = false; // the buffers in use already have the size
    };
    Allocation allocate (double sampleRate) const;
    void install (Allocation&& allocation) noexcept;

    bool isPrepared() const noexcept { return captureBuffers[0].getNumSamples() > 0; } // [audio]

    // What one block's capture needs to know about the pattern and the host.
    struct Pattern
    {
        double loopBeats = 4.0;  // loop length in beats
        double stepBeats = 0.25; // step length in beats
        int numSteps = 16;
        int division = 1;
        bool frozen = false;
        double waitSeconds = 0.0; // how long a boundary may wait for a pending analysis
    };

    // Stores one block of input into the current pass; at loop boundaries promotes the
    // pending loop and completes, discards or restarts passes. [audio]
    void captureBlock (const float* left, const float* right, int n, double startBeat, double samplesPerBeat,
                       const Pattern& pattern) noexcept;

    // Rebuilds the chop view of the source loop for numSteps steps, at its transient
    // starts when it has them and the pattern cuts at transients, and publishes it for
    // other threads. [audio]
    void updateLiveChops (int numSteps, bool atTransients, double sampleRate) noexcept;

    // Copies `length` samples (bounded by the buffer) of capture buffer bufferIndex into
    // destination (resized, 2 channels) while it still holds the pending loop of that
    // generation, or (once promoted) that loop as the source. False when the buffer
    // moved on or was re-prepared meanwhile, or when stop answered true between two
    // blocks of the copy. [analysis]
    bool copyLoop (int generation, int bufferIndex, int length, juce::AudioBuffer<float>& destination,
                   const StopRequest& stop = {});

    // Keeps the analysis's copy of that generation's loop (its samples and the few past
    // its end) for the message thread's readers. [analysis]
    void keepCopy (int generation, LoopCopies::Audio audio);

    // The source loop's live chop view as the audio thread last published it (no buffer
    // set) and the capture generation of that loop. False when no loop plays. Reads
    // atomics only. [message]
    bool readSourceChops (ChopView& view, int& generation) const;

    // The analysis's copy of the loop of that generation, null when none is kept. [message]
    LoopCopies::Audio copyOf (int generation) const { return copies.find (generation); }

    // Copies the source loop with its live chop view (the copy's view points into
    // destination), from the analysis's copy. False when no loop plays or its copy is
    // missing. [message]
    bool copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view, double sampleRate);

    // The description of the pending loop that the analysis pass reads: generation is
    // written last and read first.
    struct CapturedLoop
    {
        std::atomic<int> bufferIndex { -1 };
        std::atomic<int> length { 0 };
        std::atomic<int> generation { 0 };
        std::atomic<int> numSteps { 16 };
        std::atomic<int> division { 1 };
        std::atomic<double> stepSamples { 0.0 };
    } capturedLoop; // [audio] writes, [host] resets, [analysis] reads

    // Posted after each completed loop and its description; the analysis waits on it.
    // Posting never blocks. [audio] posts (and [message] to stop the analysis), [analysis] waits.
    Wakeup completion;

    static constexpr int64_t noLoop = std::numeric_limits<int64_t>::min();

    // The audio thread's own capture state. Tests and the audio path read it; nothing
    // else may, since it changes without synchronisation.
    juce::AudioBuffer<float> captureBuffers[3]; // [audio] writes, [analysis] copies (copyLoop), [host] resizes
    int captureWriteIndex = 0;                  // [audio] buffer being written, [host] resets
    int captureWritten = 0;                     // [audio] one past the highest offset of this pass, [host] resets
    int captureCapacity = 0;                    // [host] sets int(34 s x rate), [audio] reads
    int64_t captureLastLoop = noLoop;           // [audio] loop index of the last captured sample, [host] resets
    double captureLoopBeats = 0.0;              // [audio] loop length of the current pass
    int captureGeneration = 0;                  // [audio] number of completed loops

    // A completed loop: where it lies and how its pattern was cut when it completed.
    struct CompletedLoop
    {
        int bufferIndex = -1; // -1: none
        int generation = 0;
        int length = 0;
        double samplesPerBeat = 0.0;
        double stepSamples = 0.0;
        int numSteps = 16;
        int division = 1;
    };
    CompletedLoop pending; // [audio] completed, waiting for its analysis; [host] resets
    CompletedLoop source;  // [audio] the loop that plays, [host] resets
    int boundaryWaits = 0; // [audio] loop boundaries that waited for a pending analysis, [host] resets
    // The source loop's length, and its pattern's beat and step lengths in samples. [audio]
    int capturedLength() const noexcept { return source.length; }
    double capturedSamplesPerBeat() const noexcept { return source.samplesPerBeat; }
    double capturedStepSamples() const noexcept { return source.stepSamples; }
    float sourceTuning[pl::maxSteps] {}; // [audio] the source loop's own chop tuning
    int sourceStarts[pl::maxSteps] {};   // [audio] its transient starts ...
    bool sourceHasTransients = false;    // [audio] ... when it was cut at transients
    ChopView liveChops;                  // [audio]; other threads read the mailbox copy

    // Held while the buffers are resized [host] and while a reader copies from them
    // [analysis]; never by the audio thread. (Tests hold it to keep the analysis out of a
    // capture.)
    std::mutex captureResizeLock;

private:
    bool bufferHeld (int index) const noexcept; // [audio]
    // Marks bufferIndex as read, and runs use on it while it still holds that generation's
    // pending or source loop; false otherwise or when use fails. Holds the resize lock
    // throughout. [analysis]
    bool withBufferMarked (int generation, int bufferIndex,
                           const std::function<bool (const juce::AudioBuffer<float>&)>& use);
    bool readMailbox (ChopView& view, int& bufferIndex, int& generation) const; // [message]
    // The steps of captureBlock and updateLiveChops. [audio]
    void atBoundary (const Pattern& pattern, double samplesPerBeat, bool passComplete) noexcept;
    void promotePending (double waitSeconds) noexcept;
    void completePass (double samplesPerBeat, const Pattern& pattern) noexcept;
    void publishLiveChops() noexcept;

    std::atomic<bool>& loopCaptured;                 // [audio] sets, [host] clears
    AnalysisResults& results;                        // [audio] takes them at loop boundaries
    std::atomic<float> (&shownTuning)[pl::maxSteps]; // [audio] stores what plays

    float* captureChannels[3][2] {}; // [host] install takes the raw pointers, [audio] writes through them
    bool capturePassDirty = false;   // [audio] part of this pass could not be stored, [host] resets

    // Index of the capture buffer the analysis copies (-1 none). [analysis] marks, [audio]
    // keeps out of it.
    std::atomic<int> captureReader { -1 };
    LoopCopies copies; // [analysis] keeps, [message] reads, [host] clears
    // The source loop's buffer and generation, for readers' checks (-1 none).
    std::atomic<int> sourceBufferIndex { -1 }; // [audio] writes, [host] resets, [analysis] reads
    std::atomic<int> sourceGeneration { -1 };  // [audio] writes, [analysis] reads

    // The live chop view as the audio thread last built it, guarded by a sequence count
    // (odd while it is written).
    struct LiveChopsMailbox
    {
        std::atomic<unsigned> sequence { 0 };
        std::atomic<int> bufferIndex { -1 }, length { 0 }, numChops { 16 };
        std::atomic<int> starts[pl::maxSteps] {}, lengths[pl::maxSteps] {};
        std::atomic<float> tuning[pl::maxSteps] {};
        std::atomic<int> generation { 0 };
    } liveChopsMailbox; // [audio] writes, [host] resets, [message] reads

    LoopCapture (const LoopCapture&) = delete;
    LoopCapture& operator= (const LoopCapture&) = delete;
};
