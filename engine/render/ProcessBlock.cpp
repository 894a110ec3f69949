// The audio thread's whole side of the processor, as a chain of stages: transport, input
// conditioning, capture, source, render, reverb, mix and gain. No locks, no allocation;
// the model is seen only through the snapshot acquired for the block. Also the renderer's
// settings of a model, which the WAV export takes as playback does.
#include "processor/PlimoProcessor.h"

#include <cstring>

namespace
{
// Host positions beyond this many beats are treated as missing: they would overflow the
// loop index and are never a real project position.
constexpr double maxSaneBeat = 1.0e12;

using shaping::finiteOr;
} // namespace

struct PlimoProcessor::Transport
{
    double bpm = 120.0;
    bool playing = false;
    double startBeat = 0.0;
    double samplesPerBeat = 24000.0;
    double waitAllowance = 0.0; // seconds a loop boundary may wait for a pending analysis
};

struct PlimoProcessor::BlockContext
{
    const Snapshot& snap;
    int n;
    int inputs;
    double rate;
    Transport transport {};
    float* left = nullptr;  // the dry signal after input conditioning
    float* right = nullptr; // == left for a one-channel buffer
    RenderSettings settings {};
    double loopBeats = 4.0;
};

void PlimoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();

    for (int ch = inputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);
    // One bad input sample must not poison capture, filters or the reverb state, nor
    // overflow on its way out.
    for (int ch = 0; ch < juce::jmin (inputs, buffer.getNumChannels()); ++ch)
        shaping::boundSamples (buffer.getWritePointer (ch), n);

    // Bypassed: the input passes through as the engine would hand on its dry signal. A
    // switch of bypass fades between the two over 30 ms (the engine runs on through the
    // fade), so that it never clicks; once settled the engine rests.
    if (chain.followBypass (params.bypass->load() >= 0.5f) && buffer.getNumChannels() >= 1)
    {
        float *left = nullptr, *right = nullptr;
        conditionInput (buffer, inputs, left, right, n);
        currentStep.store (-1);
        midi.clear();
        return;
    }

    // Not prepared, a block larger than prepared, or nothing published yet: the block
    // leaves as it came in.
    const Snapshot* snap = nullptr;
    if (buffer.getNumChannels() >= 1 && n <= maxBlockSize.load() && capture.isPrepared())
        snap = snapshots.acquire (SnapshotReader::audio);
    if (snap == nullptr)
    {
        snapshots.release (SnapshotReader::audio);
        midi.clear();
        return;
    }

    BlockContext block { *snap, n, inputs, sampleRate.load() };
    block.transport = readTransport (n, block.rate);
    conditionInput (buffer, inputs, block.left, block.right, n);

    block.settings = makeRenderSettings (snap->model);
    // A model published without the commands' clamp must not make the loop length zero
    // or index past the chops.
    block.settings.numSteps = juce::jlimit (1, pl::maxSteps, block.settings.numSteps);
    block.loopBeats = block.settings.numSteps * block.settings.stepBeats;

    captureLive (block);

    bool hasSource = false;
    const ChopView* source = chooseSource (block, hasSource);
    renderSource (block, *source, hasSource, midi);
    publishPhase (block);
    applyReverbAndMix (block);

    snapshots.release (SnapshotReader::audio);
}

RenderSettings PlimoProcessor::makeRenderSettings (const pl::Model& m) const
{
    RenderSettings s;
    s.numSteps = m.numSteps;
    s.stepBeats = stepBeatsForDivision (m.division);
    s.fade = params.fade->load();
    s.swing = params.swing->load();
    s.human = params.human->load();
    s.afinar = params.afinar->load();
    s.tune = m.tune;
    s.steps = m.playingBank();
    return s;
}

PlimoProcessor::Transport PlimoProcessor::readTransport (int n, double rate) noexcept
{
    Transport t;
    t.startBeat = beatClock;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm))
                    t.bpm = juce::jlimit (30.0, 300.0, *bpm);

            t.playing = position->getIsPlaying();

            if (t.playing)
                if (const auto ppq = position->getPpqPosition())
                    if (std::isfinite (*ppq) && std::abs (*ppq) < maxSaneBeat)
                        t.startBeat = *ppq;
        }
    }

    t.samplesPerBeat = rate * 60.0 / t.bpm;
    beatClock = t.startBeat + n / t.samplesPerBeat;
    hostBpm.store ((float) t.bpm);
    hostPlaying.store (t.playing);
    t.waitAllowance = pace.waitAllowance (n, rate, isNonRealtime(), RenderPace::steadySeconds());
    return t;
}

void PlimoProcessor::conditionInput (juce::AudioBuffer<float>& buffer, int inputs, float*& left, float*& right,
                                     int n) noexcept
{
    left = buffer.getWritePointer (0);
    right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
    if (inputs == 1 && right != left)
    {
        std::memcpy (right, left, sizeof (float) * (size_t) n);
    }
    else if (inputs == 0)
    {
        juce::FloatVectorOperations::clear (left, n);
        juce::FloatVectorOperations::clear (right, n);
    }
}

void PlimoProcessor::captureLive (const BlockContext& block) noexcept
{
    const auto& model = block.snap.model;
    if (block.inputs <= 0 || ! model.live)
        return;

    LoopCapture::Pattern pattern;
    pattern.loopBeats = block.loopBeats;
    pattern.stepBeats = block.settings.stepBeats;
    pattern.numSteps = block.settings.numSteps;
    pattern.division = model.division;
    pattern.frozen = model.freeze;
    pattern.waitSeconds = block.transport.waitAllowance;
    capture.captureBlock (block.left, block.right, block.n, block.transport.startBeat, block.transport.samplesPerBeat,
                          pattern);
    capture.updateLiveChops (block.settings.numSteps, model.division == pl::transientDivision, block.rate);
}

const ChopView* PlimoProcessor::chooseSource (const BlockContext& block, bool& hasSource) const noexcept
{
    if (block.snap.model.live)
    {
        hasSource = loopCaptured.load() && block.inputs > 0;
        return &capture.liveChops;
    }

    const auto& fileChops = block.snap.fileChops;
    hasSource = fileChops.buffer != nullptr && fileChops.length > 64;
    return &fileChops;
}

void PlimoProcessor::renderSource (const BlockContext& block, const ChopView& source, bool hasSource,
                                   juce::MidiBuffer& midi) noexcept
{
    const auto& model = block.snap.model;
    if (model.mode == PlayMode::sequencer)
    {
        if (hasSource)
        {
            currentStep.store (chain.renderSequence (source, block.settings, block.transport.startBeat,
                                                     block.transport.samplesPerBeat, block.n, model.seed));
        }
        else
        {
            chain.passDry (block.left, block.right, block.n);
            currentStep.store (-1);
        }
    }
    else
    {
        PadVoicePool::Block padBlock;
        padBlock.model = &model;
        padBlock.source = &source;
        padBlock.sampleRate = block.rate;
        padBlock.fadeMs = finiteOr (params.fade->load(), 4.0f);
        padBlock.afinar = params.afinar->load();
        padVoices.render (padBlock, hasSource, midi, chain.wetLeftData(), chain.wetRightData(), block.n);
        currentStep.store (-1);
    }
    midi.clear();
}

void PlimoProcessor::publishPhase (const BlockContext& block) noexcept
{
    // Position in the loop at the block start, always within 0..1 (also before zero).
    double phase = std::fmod (block.transport.startBeat, block.loopBeats) / block.loopBeats;
    if (phase < 0.0)
        phase += 1.0;
    loopPhase.store (juce::jlimit (0.0f, 1.0f, (float) phase));
}

void PlimoProcessor::applyReverbAndMix (const BlockContext& block) noexcept
{
    chain.applyReverb (finiteOr (params.espacio->load(), 0.0f), block.n);
    chain.mixInto (block.left, block.right, block.right != block.left, block.n, finiteOr (params.mix->load(), 1.0f),
                   finiteOr (params.salida->load(), 0.0f));
}
