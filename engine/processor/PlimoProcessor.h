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
// Thread tags, on each member and method, name the threads that touch it:
//   [audio]    the audio thread: processBlock and everything it calls.
//   [message]  the message thread: the editor and its timer, every edit command, file
//              loading from the editor, export.
//   [analysis] the analysis thread ("PLIMO analisis", AnalysisWorker).
//   [host]     a call the host makes on a thread of its choosing (prepareToPlay, state
//              save and restore), serialised with the message thread's edits by the
//              edit lock where it touches the model. prepareToPlay and a restore never
//              run during processBlock; a save may, and reads only a snapshot and
//              the parameters (JUCE locks its own).
//   [any]      any thread (pure functions, atomics everybody may read).
// A member several threads touch carries each tag, with how in words outside the
// brackets: "[message] [host] publish, [audio] [analysis] read".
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
    // playback [audio] and the WAV export [message] share.
    RenderSettings makeRenderSettings (const pl::Model& model) const;

    //==============================================================================
    // edits/State.cpp: saving and restoring the whole instance in the host's project
    void getStateInformation (juce::MemoryBlock& destData) override;       // [host]
    void setStateInformation (const void* data, int sizeInBytes) override; // [host] under the edit lock

    //==============================================================================
    // edits/Commands.cpp: the model commands
    // The editable model changes only through them. A host may restore state on a thread
    // of its own, so the editor reads the model through readModel (under the edit lock;
    // the readers are defined here) rather than holding a reference.
    const pl::Model& model() const noexcept { return edits.model; } // [message]

    template <typename Reader>
    auto readModel (Reader&& read) // [message]
    {
        const EditStore::Lock lock (edits.editLock);
        return read (static_cast<const pl::Model&> (edits.model));
    }
    pl::Model modelCopy() // [message]
    {
        return readModel ([] (const pl::Model& m) { return m; });
    }
    bool canUndo() // [message]
    {
        return readModel ([this] (const pl::Model&) { return ! edits.undoStack.empty(); });
    }

    // One undo copy of the model; the number it returns lets a gesture that ends with the
    // model unchanged take it back (dropUndoIfUnchanged).
    std::uint64_t pushUndo();                      // [message]
    void dropUndoIfUnchanged (std::uint64_t push); // [message]
    // Runs one model change; false when it could not be made (memory ran out), and then
    // nothing changed. An edit that leaves the model as it was leaves no undo step.
    bool applyEdit (std::function<void (pl::Model&)> edit, bool withUndo); // [message]
    void undo();                                                           // [message]
    void publishSnapshot();                                                // [message] [host] (prepare, restore)
    void enableLive();                                                     // [message]
    void loadPreset (int index);                                           // [message]
    void generatePattern();                                                // [message]
    void stepOperation (int op);                                           // [message]

    //==============================================================================
    // files/FileLoading.cpp: loading an audio file as the source, recomputing its chops;
    // both under the edit lock
    bool loadFile (const juce::File& file); // [message]
    void computeChops();                    // [message] [host] (prepare, restore)

    //==============================================================================
    // files/Export.cpp: the WAV and MIDI export of the current pattern
    juce::File getExportFolder(); // [message]
    juce::File exportMidi();      // [message]
    juce::File exportWav();       // [message]

    //============================================================================== parts
    juce::AudioProcessorValueTreeState parameters; // [any] JUCE's own locking
    EditStore edits;                               // model, undo list, edit lock: [message] [host] under the lock
    FileSource file;                               // the loaded file and its chops: [message] [host] under the lock
    SnapshotExchange snapshots;                    // [message] [host] publish, [audio] [analysis] [host] read
    AnalysisResults analysisResults;               // [analysis] writes, [audio] takes them at loop boundaries
    LoopCapture capture;                           // [host] prepares, [audio] writes, [analysis] [message] read
    PadVoicePool padVoices;                        // [audio] plays, [host] resets
    RenderChain chain;                             // [audio] renders, [host] prepares
    std::atomic<double> sampleRate { 48000.0 };    // [host] prepareToPlay writes; [audio] [analysis] [message] read
    std::atomic<int> maxBlockSize { 512 };         // [host] prepareToPlay writes, [audio] reads
    double beatClock = 0.0;                        // [audio] free-running beat position
    // [audio] how far ahead of real time the host renders, [host] resets
    RenderPace pace;
    // [message] starts and stops it, [analysis] runs it; it stops before the parts it reads go
    AnalysisWorker analysis;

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
    ParameterRefs params; // [audio] [message] read

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimoProcessor)
};
