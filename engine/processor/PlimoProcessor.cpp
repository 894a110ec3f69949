/*
 * Builds the processor, answers the framework's questions about buses, name, editor and bypass,
 * and prepares the engine for a sample rate. The constructor links each part to the shared atomics
 * and published values, applies the first factory preset, publishes a snapshot and then starts the
 * analysis thread. The destructor stops that thread before any member it reads is destroyed.
 * prepareToPlay works under the edit lock and allocates all new buffers before it installs any of
 * them.
 */
#include "processor/PlimoProcessor.h"
#include "model/Generator.h"

PlimoProcessor::BusesProperties PlimoProcessor::makeBusesProperties (bool standalone)
{
    // The plug-in's stereo input is active by default and the standalone's is not; the stereo
    // output is always active.
    return BusesProperties()
        .withInput (standalone ? "Entrada" : "Input", juce::AudioChannelSet::stereo(), ! standalone)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessorValueTreeState::ParameterLayout PlimoProcessor::createParameterLayout()
{
    return createPlimoParameterLayout();
}

PlimoProcessor::PlimoProcessor() : PlimoProcessor (Options {}) {}

PlimoProcessor::PlimoProcessor (Options options)
    : juce::AudioProcessor (makeBusesProperties (options.standalone)),
      parameters (*this, nullptr, juce::Identifier ("PLIMOPARAMS"), createParameterLayout()),
      snapshots (snapshotGeneration), capture (loopCaptured, analysisResults, displayTuning), padVoices (*this),
      analysis (capture, analysisResults, snapshots, *this, sampleRate), standalone (options.standalone),
      editorFactory (std::move (options.editorFactory)), params (parameters)
{
    // The mode is set before the first publish, so the first snapshot the audio and analysis
    // threads read already carries it.
    if (standalone)
        edits.model.mode = PlayMode::pads;

    applyFactoryPreset (edits.model, 1);
    publishSnapshot();
    // The analysis thread starts only after a snapshot has been published.
    analysis.start();
}

PlimoProcessor::~PlimoProcessor()
{
    analysis.stop();
}

const juce::String PlimoProcessor::getName() const
{
    return standalone ? "PLIMO Sampler" : "PLIMO";
}

juce::AudioProcessorEditor* PlimoProcessor::createEditor()
{
    // Without an editor factory, as with the default constructor, no editor is made.
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

juce::AudioProcessorParameter* PlimoProcessor::getBypassParameter() const
{
    return parameters.getParameter (paramid::bypass);
}

bool PlimoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    // Accepts a mono input as well as a stereo one, and no input at all.
    return input.isDisabled() || input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void PlimoProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Out-of-range rates are clamped: 4000 becomes 8000 and 1e6 becomes 768000, while NaN or
    // infinity becomes 48000.
    const EditStore::Lock lock (edits.editLock);

    // A host handing over a nonsense rate gets a usable one rather than a broken engine.
    if (! std::isfinite (newSampleRate) || newSampleRate < 8000.0 || newSampleRate > 768000.0)
        newSampleRate = juce::jlimit (8000.0, 768000.0, std::isfinite (newSampleRate) ? newSampleRate : 48000.0);

    // A host that reports a block size of 0 or 16 still gets buffers for 32 samples.
    const int largestBlock = juce::jmax (32, maximumExpectedSamplesPerBlock);

    // Everything new is allocated before anything old is touched: when memory runs out
    // the engine stays as it was prepared before (or, never prepared, passes audio
    // through), never half one and half the other.
    LoopCapture::Allocation captureBuffers;
    RenderChain::Allocation chainBuffers;
    try
    {
        captureBuffers = capture.allocate (newSampleRate);
        chainBuffers = RenderChain::allocate (newSampleRate, largestBlock);
    }
    catch (const std::bad_alloc&)
    {
        // Nothing has been stored yet, so the rate, the block size, the capture and the chain stay
        // as they were.
        return;
    }

    // The new rate and block size are stored only after both allocations have succeeded.
    sampleRate.store (newSampleRate);
    maxBlockSize.store (largestBlock);
    capture.install (std::move (captureBuffers));
    chain.install (std::move (chainBuffers));
    // Stops every sounding voice, because each voice's read speed was worked out for the old rate.
    padVoices.reset();
    pace.reset();

    if (file.hasFile())
    {
        try
        {
            // The loaded file's chops are computed again and published, so the snapshot matches
            // the newly prepared engine.
            computeChops();
            publishSnapshot();
        }
        catch (const std::bad_alloc&)
        {
            // The published snapshot still pairs its buffer with its own chops.
        }
    }
}

bool PlimoProcessor::copyCapturedLoop (juce::AudioBuffer<float>& destination, ChopView& view)
{
    // Passes the current rate along.
    return capture.copyCapturedLoop (destination, view, sampleRate.load());
}
