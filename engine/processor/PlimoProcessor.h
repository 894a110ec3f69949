#pragma once

#include "analysis/AnalysisWorker.h"
#include "capture/LoopCapture.h"
#include "edits/EditStore.h"
#include "edits/SnapshotExchange.h"
#include "files/FileSource.h"
#include "model/Model.h"
#include "processor/Parameters.h"
#include "processor/PublishedValues.h"
#include "render/PadVoicePool.h"
#include "render/RenderChain.h"
#include "render/RenderPace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// The audio processor of one instance. It composes the engine's parts (the edit store,
// the snapshot exchange, the file source, the loop capture, the analysis worker, the pad
// voices and the render chain) and offers the commands the editor calls.
//
// Thread tags: [audio] the audio thread; [message] the message thread, with which the
// host's state and prepare calls are serialised through the edit store's lock;
// [analysis] the analysis thread; [any] any thread.
class PlimoProcessor : public juce::AudioProcessor, public PublishedValues
{
public:
    // How a deliverable builds its processor: whether it is the standalone program (its
    // name, its input bus and the page it opens on) and how it makes the editor.
    struct Options
    {
        bool standalone = false;
        std::function<juce::AudioProcessorEditor*(PlimoProcessor&)> editorFactory;
    };

    //==============================================================================
    // processor/PlimoProcessor.cpp: construction, the buses, preparing, the framework's questions
    PlimoProcessor(); // the plug-in module, without an editor factory
    explicit PlimoProcessor (Options options);
    ~PlimoProcessor() override;

    static BusesProperties makeBusesProperties (bool standalone);
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override; // [host]
    juce::AudioProcessorEditor* createEditor() override;                                 // [message]
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // Copies the finished captured loop and its live chop view (the copy's view points
    // into destination), from the copy the analysis left (capture.copyOf), never from the
    // capture buffers. False when no loop is captured or its copy is missing. [message]
    bool copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view);

    // The framework's questions with fixed answers, defined here.
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "PLIMO"; }
    void changeProgramName (int, const juce::String&) override {}
    bool isStandalone() const noexcept { return standalone; }

    //==============================================================================
    // render/ProcessBlock.cpp: the audio thread's block (its stages are private, below)
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override; // [audio]
    using juce::AudioProcessor::processBlock;
    // The renderer's settings for a model and the current parameter values, which
    // playback and the WAV export share. [any]
    RenderSettings makeRenderSettings (const pl::Model& model) const;

    //==============================================================================
    // edits/State.cpp: saving and restoring the whole instance in the host's project
    void getStateInformation (juce::MemoryBlock& destData) override;       // [any]
    void setStateInformation (const void* data, int sizeInBytes) override; // [host, serialised]

    //==============================================================================
    // edits/Commands.cpp: the model commands [message]
    // The editable model changes only through them. A host may restore state on a thread
    // of its own, so the editor reads the model through readModel (under the edit lock;
    // the readers are defined here) rather than holding a reference.
    const pl::Model& model() const noexcept { return edits.model; }

    template <typename Reader>
    auto readModel (Reader&& read)
    {
        const EditStore::Lock lock (edits.editLock);
        return read (static_cast<const pl::Model&> (edits.model));
    }
    pl::Model modelCopy()
    {
        return readModel ([] (const pl::Model& m) { return m; });
    }
    bool canUndo()
    {
        return readModel ([this] (const pl::Model&) { return ! edits.undoStack.empty(); });
    }

    // One undo copy of the model; the number it returns lets a gesture that ends with the
    // model unchanged take it back (dropUndoIfUnchanged).
    std::uint64_t pushUndo();
    void dropUndoIfUnchanged (std::uint64_t push);
    // Runs one model change; false when it could not be made (memory ran out), and then
    // nothing changed. An edit that leaves the model as it was leaves no undo step.
    bool applyEdit (std::function<void (pl::Model&)> edit, bool withUndo);
    void undo();
    void publishSnapshot();
    void enableLive();
    void loadPreset (int index);
    void generatePattern();
    void stepOperation (int op);

    //==============================================================================
    // files/FileLoading.cpp: loading an audio file as the source, recomputing its chops
    // [message, or a host thread through prepareToPlay and state restore; under the edit lock]
    bool loadFile (const juce::File& file);
    void computeChops();

    //==============================================================================
    // files/Export.cpp: the WAV and MIDI export of the current pattern [message]
    juce::File getExportFolder();
    juce::File exportMidi();
    juce::File exportWav();

    //============================================================================== parts
    juce::AudioProcessorValueTreeState parameters; // JUCE's own locking
    EditStore edits;                               // model, undo list, edit lock [message]
    FileSource file;                               // the loaded file and its chops [message, under the lock]
    SnapshotExchange snapshots;                    // [message] publishes, [audio]/[analysis] read
    AnalysisResults analysisResults;               // [analysis] writes, [audio] takes them at loop boundaries
    LoopCapture capture;                           // [audio] writes; readers copy through it
    PadVoicePool padVoices;                        // [audio]
    RenderChain chain;                             // [audio]
    std::atomic<double> sampleRate { 48000.0 };    // written by prepareToPlay only
    std::atomic<int> maxBlockSize { 512 };         // written by prepareToPlay only
    double beatClock = 0.0;                        // [audio] free-running beat position
    RenderPace pace;                               // [audio] how far ahead of real time the host renders
    AnalysisWorker analysis;                       // [analysis]; stops before the parts it reads go

private:
    //==============================================================================
    // render/ProcessBlock.cpp: the block's transport and values, and its stages
    struct Transport;
    struct BlockContext;

    // The stages of processBlock, in order. [audio]
    Transport readTransport (int n, double rate) noexcept;
    void conditionInput (juce::AudioBuffer<float>& buffer, int inputs, float*& left, float*& right, int n) noexcept;
    void captureLive (const BlockContext& block) noexcept;
    const ChopView* chooseSource (const BlockContext& block, bool& hasSource) const noexcept;
    void renderSource (const BlockContext& block, const ChopView& source, bool hasSource,
                       juce::MidiBuffer& midi) noexcept;
    void publishPhase (const BlockContext& block) noexcept;
    void applyReverbAndMix (const BlockContext& block) noexcept;

    const bool standalone;
    const std::function<juce::AudioProcessorEditor*(PlimoProcessor&)> editorFactory;
    ParameterRefs params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimoProcessor)
};
