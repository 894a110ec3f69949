/*
 * Builds one processor instance and readies it for playback. The constructor picks the bus layout
 * for the deliverable, caches the parameter value pointers, applies a factory preset and publishes
 * the first snapshot, then starts the low-priority analysis thread. prepareToPlay holds editLock,
 * so it runs one at a time with commands and state restores. It clamps the rate, resizes the
 * capture buffers under captureResizeLock, resets the capture hand-overs and the DSP, and rebuilds
 * file chops. Readers outside the message thread mark a snapshot in a slot so that publication
 * does not free it while in use.
 */
#include "PlimoProcessor.h"
#include "Generator.h"
#include "PlimoEditor.h"

PlimoProcessor::BusesProperties PlimoProcessor::makeBusesProperties()
{
    const bool standalone = deliverable::isStandalone();
    // Standalone names the input "Entrada" and leaves it off by default; the plugin enables its
    // input by default.
    return BusesProperties()
        .withInput (standalone ? "Entrada" : "Input", juce::AudioChannelSet::stereo(), ! standalone)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PlimoProcessor::PlimoProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      juce::Thread ("PLIMO analisis"),
      parameters (*this, nullptr, juce::Identifier ("PLIMOPARAMS"), createParameterLayout())
{
    params.fade = parameters.getRawParameterValue ("fade");
    params.swing = parameters.getRawParameterValue ("swing");
    params.human = parameters.getRawParameterValue ("human");
    params.density = parameters.getRawParameterValue ("density");
    params.mix = parameters.getRawParameterValue ("mix");
    params.afinar = parameters.getRawParameterValue ("afinar");
    params.espacio = parameters.getRawParameterValue ("espacio");
    params.salida = parameters.getRawParameterValue ("salida");

    // Standalone starts in pads mode; otherwise the model's own mode stands.
    if (deliverable::isStandalone())
        model.mode = PlayMode::pads;

    applyFactoryPreset (model, 1);
    // processBlock returns silence while no snapshot is published, so publishing before the thread
    // starts lets the first block render the preset.
    publishSnapshot();
    startThread (juce::Thread::Priority::low);
}

PlimoProcessor::~PlimoProcessor()
{
    signalThreadShouldExit();
    // Posting the wakeup lets a thread waiting on it see the exit flag instead of sleeping out the
    // 2000 ms stop timeout.
    analysisWakeup.post();
    stopThread (2000);
    currentSnapshot.store (nullptr);
}

const juce::String PlimoProcessor::getName() const
{
    return deliverable::productName();
}

juce::AudioProcessorEditor* PlimoProcessor::createEditor()
{
    return new PlimoEditor (*this);
}

bool PlimoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    // A mono input is accepted because processBlock copies the single input channel into the right
    // channel.
    return input.isDisabled() || input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void PlimoProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    std::lock_guard<std::recursive_mutex> edit (editLock);

    // A host handing over a nonsense rate gets a usable one rather than a broken engine.
    if (! std::isfinite (newSampleRate) || newSampleRate < 8000.0 || newSampleRate > 768000.0)
        newSampleRate = juce::jlimit (8000.0, 768000.0, std::isfinite (newSampleRate) ? newSampleRate : 48000.0);

    // At least 32 samples, so the wet buffers sized from it are never empty.
    const int blockSize = juce::jmax (32, maximumExpectedSamplesPerBlock);
    sampleRate.store (newSampleRate);
    maxBlockSize.store (blockSize);
    // Room for 34 seconds of audio, e.g. 1,632,000 samples at 48000 Hz, plus four spare samples
    // per channel.
    captureCapacity = (int) (newSampleRate * 34.0);

    {
        // Readers copying a finished loop hold this lock; none of them may see the
        // buffers while they are reallocated.
        std::lock_guard<std::mutex> resize (captureResizeLock);
        for (auto& b : captureBuffers)
        {
            if (b.getNumChannels() != 2 || b.getNumSamples() != captureCapacity + 4)
                b.setSize (2, captureCapacity + 4);
            b.clear();
        }
        // setSize may reallocate, so the raw pointers the audio thread writes through are retaken
        // every time.
        for (int i = 0; i < 2; ++i)
            for (int ch = 0; ch < 2; ++ch)
                captureChannels[i][ch] = captureBuffers[i].getWritePointer (ch);
        captureWriteIndex = 0;
        captureLastLoop = noLoop;
        captureWritten = 0;
        capturedLength = 0;
        capturePassDirty = false;
        loopCaptured.store (false);
        // Index -1 tells readers of both hand-overs that no finished loop exists in the new
        // buffers.
        capturedLoop.bufferIndex.store (-1);
        liveChopsMailbox.bufferIndex.store (-1);
    }

    wetLeft.assign ((size_t) blockSize, 0.0f);
    wetRight.assign ((size_t) blockSize, 0.0f);

    sequencerVoice.reset (newSampleRate);

    reverb.setSampleRate (newSampleRate);
    reverb.reset();

    mixRamp.reset (newSampleRate, 0.03);
    outputGainRamp.reset (newSampleRate, 0.03);

    for (auto& v : padVoices)
        v.active = false;

    // Chops are rebuilt and republished only when a file is loaded.
    if (fileBuffer != nullptr)
    {
        computeChops();
        publishSnapshot();
    }
}

//==============================================================================
const Snapshot* PlimoProcessor::acquireSnapshot (int slot) noexcept
{
    // Retries when publication swapped the pointer between the load and the mark; with nothing
    // published it returns null.
    for (;;)
    {
        const Snapshot* s = currentSnapshot.load();
        snapshotInUse[slot].store (s);
        // Still current after the mark: publication cannot have freed it, and from now
        // on it sees the mark and keeps it.
        if (currentSnapshot.load() == s)
            return s;
    }
}

int PlimoProcessor::claimSnapshotSlot() noexcept
{
    for (;;)
    {
        // Slots 0 and 1 are fixed for the audio and analysis threads, so only slots 2 to 5 are
        // claimed; when all four are taken it yields and retries.
        for (int slot = 2; slot < numSnapshotSlots; ++slot)
        {
            bool expected = false;
            if (snapshotSlotTaken[slot].compare_exchange_strong (expected, true))
                return slot;
        }
        std::this_thread::yield();
    }
}

void PlimoProcessor::freeSnapshotSlot (int slot) noexcept
{
    // The mark is cleared before the slot is freed, so the next claimer never inherits a stale
    // hold on a snapshot.
    releaseSnapshot (slot);
    snapshotSlotTaken[slot].store (false);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PlimoProcessor();
}
