#pragma once

#include "Model.h"
#include "PadVoice.h"
#include "Renderer.h"
#include "Snapshot.h"
#include "Wakeup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What differs between the two deliverables; defined once per deliverable.
namespace deliverable
{
bool isStandalone() noexcept;
const char* productName() noexcept;
} // namespace deliverable

// The user folder Documents/VANTE-WORKS/PLIMO, created when missing.
juce::File getUserFolder();

// Reads a stored model tree; missing values default, out-of-range ones are clamped.
pl::Model readModelFromTree (const juce::ValueTree& tree);

// The audio processor of one instance. Thread tags on each member say who may use it:
// [audio] the audio thread, [message] the message thread (and the host's state/prepare
// calls, which are serialised with it through editLock), [analysis] the analysis thread.
class PlimoProcessor : public juce::AudioProcessor, private juce::Thread
{
public:
    PlimoProcessor();
    ~PlimoProcessor() override;

    static BusesProperties makeBusesProperties();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override; // [host]
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // [audio]
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "PLIMO"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;           // [any thread]
    void setStateInformation (const void* data, int sizeInBytes) override;     // [host, serialised]
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //============================================================================== commands [message]
    void pushUndo();
    void applyEdit (std::function<void (pl::Model&)> edit, bool withUndo);
    void undo();
    void publishSnapshot();
    void enableLive();
    bool loadFile (const juce::File& file);
    void computeChops();
    void loadPreset (int index);
    void generatePattern();
    void stepOperation (int op);

    juce::File getExportFolder();
    juce::File exportMidi();
    juce::File exportWav();

    RenderSettings makeRenderSettings (const pl::Model& model) const;

    // Copies the finished captured loop and its live chop view (the copy's view
    // points into destination). False when no loop is captured or it could not be
    // copied consistently. [message or analysis]
    bool copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view);

    // Copies `length` samples (bounded by the buffer) of capture buffer bufferIndex into
    // destination (resized, 2 channels) while the loop of that capture generation is
    // still the finished one. False when a newer loop completed or the buffers were
    // re-prepared meanwhile. reader: 0 analysis thread, 1 message thread.
    bool copyFinishedLoop (int reader, int generation, int bufferIndex, int length,
                           juce::AudioBuffer<float>& destination);

    //============================================================================== pad voices [audio]
    PadVoice* startVoice (const Snapshot& snapshot, const ChopView& source, int note, float velocity) noexcept;
    void renderVoices (int upTo) noexcept;

    //============================================================================== members
    std::atomic<int> snapshotGeneration { 0 };     // [message] writes, editor reads
    std::atomic<int> currentStep { -1 };           // [audio] writes
    std::atomic<int> lastPad { -1 };               // [audio] writes
    std::atomic<float> loopPhase { 0.0f };         // [audio] writes
    std::atomic<float> hostBpm { 120.0f };         // [audio] writes
    std::atomic<bool> hostPlaying { false };       // [audio] writes
    std::atomic<bool> loopCaptured { false };      // [audio] sets, prepareToPlay clears
    std::atomic<int> detectedKeyRoot { 9 };        // [analysis]/[message] write
    std::atomic<bool> detectedKeyMinor { true };   // [analysis]/[message] write
    std::atomic<float> padMeters[16] {};           // [audio] writes
    std::atomic<int> padAuditionRequest { -1 };    // [message] posts, [audio] takes

    juce::AudioProcessorValueTreeState parameters; // JUCE's own locking

    pl::Model model;                               // [message]
    std::vector<pl::Model> undoStack;              // [message]
    std::atomic<Snapshot*> currentSnapshot { nullptr };
    std::deque<std::unique_ptr<Snapshot>> snapshotHistory; // [message], under editLock

    std::shared_ptr<juce::AudioBuffer<float>> fileBuffer; // [message]
    double fileSampleRate = 48000.0;               // [message]
    double fileNameBpm = 0.0;                      // [message]
    juce::String fileBaseName;                     // [message]
    ChopView fileChops;                            // [message]

    juce::AudioBuffer<float> captureBuffers[2];    // [audio] writes; readers go through copyCapturedLoop
    int captureWriteIndex = 0;                     // [audio]
    int captureWritten = 0;                        // [audio]
    int capturedLength = 0;                        // [audio]
    int captureCapacity = 0;                       // [audio]
    double capturedSamplesPerBeat = 0.0;           // [audio]
    double capturedStepSamples = 0.0;              // [audio]
    int64_t captureLastLoop = noLoop;              // [audio]
    double captureLoopBeats = 0.0;                 // [audio]
    int captureGeneration = 0;                     // [audio]
    double beatClock = 0.0;                        // [audio]
    ChopView liveChops;                            // [audio]; others read the published copy

    std::atomic<float> analysisTuning[16] {};      // [analysis] writes, [audio] reads
    std::atomic<int> transientStarts[16] {};       // [analysis] writes, [audio] reads
    std::atomic<int> transientGeneration { -1 };   // [analysis] writes last
    std::atomic<float> displayTuning[16] {};       // [analysis]/[message] write, editor reads

    struct CapturedLoop
    {
        std::atomic<int> bufferIndex { -1 };
        std::atomic<int> length { 0 };
        std::atomic<int> generation { 0 };         // written last, read first
        std::atomic<int> numSteps { 16 };
        std::atomic<int> division { 1 };
        std::atomic<double> stepSamples { 0.0 };
    } capturedLoop;

    double chromaAccumulator[12] {};               // [analysis]

    SequencerVoice sequencerVoice;                 // [audio]
    PadVoice padVoices[16];                        // [audio]
    juce::Reverb reverb;                           // [audio]
    std::vector<float> wetLeft, wetRight;          // [audio], sized by prepareToPlay
    std::atomic<double> sampleRate { 48000.0 };    // written by prepareToPlay only
    std::atomic<int> maxBlockSize { 512 };         // written by prepareToPlay only
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp, outputGainRamp; // [audio]

    static constexpr int64_t noLoop = std::numeric_limits<int64_t>::min();

    //============================================================================== thread hand-overs
    // Readers of a snapshot outside the message thread mark it here while they use it;
    // publication never frees a marked snapshot. Slot 0 audio, 1 analysis, the rest
    // for state saves on host threads.
    static constexpr int numSnapshotSlots = 6;
    std::atomic<const Snapshot*> snapshotInUse[numSnapshotSlots] {};
    std::atomic<bool> snapshotSlotTaken[numSnapshotSlots] {};

    // Marks the current snapshot as used in slot and returns it (null before the first).
    const Snapshot* acquireSnapshot (int slot) noexcept;
    void releaseSnapshot (int slot) noexcept { snapshotInUse[slot].store (nullptr); }
    int claimSnapshotSlot() noexcept;
    void freeSnapshotSlot (int slot) noexcept;

    // Index of the capture buffer each reader copies (-1 none): the audio thread never
    // stores into a buffer a reader holds. 0 analysis, 1 message thread.
    std::atomic<int> captureReader[2] { { -1 }, { -1 } };

    // The live chop view as the audio thread last built it, guarded by a sequence count.
    struct LiveChopsMailbox
    {
        std::atomic<unsigned> sequence { 0 };
        std::atomic<int> bufferIndex { -1 }, length { 0 }, numChops { 16 };
        std::atomic<int> starts[16] {}, lengths[16] {};
        std::atomic<float> tuning[16] {};
        std::atomic<int> captureGeneration { 0 };
    } liveChopsMailbox;

    // Serialises the commands, state restores and prepareToPlay, which hosts may call
    // from different threads; never taken by the audio thread.
    std::recursive_mutex editLock;
    // Held while the capture buffers are resized and while a reader copies from them.
    std::mutex captureResizeLock;

    Wakeup analysisWakeup;                         // posted by [audio], never blocks

    // Set when the audio thread could not store into its write buffer because a reader
    // held it: that pass is discarded at its boundary.
    bool capturePassDirty = false;                 // [audio]

    // Pads context prepared by processBlock for renderVoices.
    struct VoiceContext
    {
        const ChopView* source = nullptr;
        const float* left = nullptr;
        const float* right = nullptr;
        int renderedUpTo = 0;
        float fadeSamples = 8.0f;
    } voiceContext;                                // [audio]

private:
    void run() override;                           // [analysis]
    void analysePass (int generation);             // [analysis]
    void publishLiveChops() noexcept;              // [audio]
    void captureBlock (const float* left, const float* right, int n, double startBeat, double samplesPerBeat,
                       const Snapshot& snap, const RenderSettings& settings, double loopBeats) noexcept;
    void renderPads (const Snapshot& snap, const ChopView& source, bool hasSource, juce::MidiBuffer& midi, int n) noexcept;

    // The parameter values, looked up once; each read is an atomic load.
    struct ParameterRefs
    {
        std::atomic<float>* fade = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* human = nullptr;
        std::atomic<float>* density = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* afinar = nullptr;
        std::atomic<float>* espacio = nullptr;
        std::atomic<float>* salida = nullptr;
    } params;

    // Raw channel pointers of the capture buffers, taken by prepareToPlay.
    float* captureChannels[2][2] {};               // [audio]

    bool writeBufferHeld() const noexcept;         // [audio]
    void completeCapturePass (double samplesPerBeat, const RenderSettings& settings, int division) noexcept;

    std::vector<float> analysisMono;               // [analysis]
    juce::AudioBuffer<float> analysisCopy;         // [analysis]

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimoProcessor)
};
