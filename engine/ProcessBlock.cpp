// The audio thread's whole side of the processor: transport, capture, the step or pad
// renderers, reverb, mix and output gain. No locks, no allocation.
#include "PlimoProcessor.h"

namespace
{
struct Transport
{
    double bpm = 120.0;
    bool playing = false;
    double startBeat = 0.0;
};

// Host positions beyond this many beats are treated as missing: they would overflow the
// loop index and are never a real project position.
constexpr double maxSaneBeat = 1.0e12;

Transport readTransport (juce::AudioPlayHead* playHead, double beatClock) noexcept
{
    Transport t;
    t.startBeat = beatClock;

    if (playHead == nullptr)
        return t;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return t;

    if (const auto bpm = position->getBpm())
        if (std::isfinite (*bpm))
            t.bpm = juce::jlimit (30.0, 300.0, *bpm);

    t.playing = position->getIsPlaying();

    if (t.playing)
        if (const auto ppq = position->getPpqPosition())
            if (std::isfinite (*ppq) && std::abs (*ppq) < maxSaneBeat)
                t.startBeat = *ppq;

    return t;
}

// Replaces non-finite input samples by silence so that nothing downstream (capture,
// reverb state, filters) is poisoned by one bad sample.
void sanitise (float* data, int n) noexcept
{
    // A branch-free scan of the exponent bits (vectorises); the rare bad block is then
    // repaired sample by sample.
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        bad |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    if (bad == 0)
        return;

    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]))
            data[i] = 0.0f;
}

// A host can push a NaN through a parameter's normalised value; it must not reach the
// reverb state or the output.
using shaping::finiteOr;
} // namespace

void PlimoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();

    for (int ch = inputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    for (int ch = 0; ch < juce::jmin (inputs, buffer.getNumChannels()); ++ch)
        sanitise (buffer.getWritePointer (ch), n);

    if (buffer.getNumChannels() < 1 || n > maxBlockSize.load() || captureBuffers[0].getNumSamples() == 0
        || currentSnapshot.load() == nullptr)
    {
        midi.clear();
        return;
    }

    const Snapshot* snapPtr = acquireSnapshot (0);
    if (snapPtr == nullptr)
    {
        midi.clear();
        return;
    }
    const Snapshot& snap = *snapPtr;
    const double rate = sampleRate.load();

    // Transport.
    const auto transport = readTransport (getPlayHead(), beatClock);
    const double startBeat = transport.startBeat;
    const double samplesPerBeat = rate * 60.0 / transport.bpm;
    beatClock = startBeat + n / samplesPerBeat;
    hostBpm.store ((float) transport.bpm);
    hostPlaying.store (transport.playing);

    // Input conditioning: from here left and right are the dry signal.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
    if (inputs == 1 && right != left)
        std::memcpy (right, left, sizeof (float) * (size_t) n);
    else if (inputs == 0)
    {
        juce::FloatVectorOperations::clear (left, n);
        juce::FloatVectorOperations::clear (right, n);
    }

    RenderSettings settings = makeRenderSettings (snap.model);
    // A model edited in place may carry a step count the commands would have clamped;
    // zero would make the loop length zero and more than 16 would index past the chops.
    settings.numSteps = juce::jlimit (1, 16, settings.numSteps);
    const double loopBeats = settings.numSteps * settings.stepBeats;

    // Live capture and the chop view of the finished loop.
    if (inputs > 0 && snap.model.live)
    {
        captureBlock (left, right, n, startBeat, samplesPerBeat, snap, settings, loopBeats);

        liveChops.buffer = &captureBuffers[1 - captureWriteIndex];
        liveChops.length = capturedLength;
        liveChops.sampleRate = rate;
        liveChops.numChops = settings.numSteps;

        const bool useTransients = snap.model.division == 6 && transientGeneration.load() == captureGeneration;
        for (int i = 0; i < 16; ++i)
        {
            int start = 0, len = 0;
            if (useTransients)
            {
                start = transientStarts[i].load();
                const int next = i + 1 < settings.numSteps ? transientStarts[i + 1].load() : capturedLength;
                len = juce::jmax (256, next - start);
            }
            else
            {
                start = (int) (i * capturedStepSamples);
                len = (int) capturedStepSamples;
            }
            liveChops.starts[i] = start;
            liveChops.lengths[i] = juce::jmax (64, len);
            liveChops.tuning[i] = analysisTuning[i].load();
        }
        publishLiveChops();
    }

    // Source.
    const ChopView* source = nullptr;
    bool hasSource = false;
    if (snap.model.live)
    {
        source = &liveChops;
        hasSource = loopCaptured.load() && inputs > 0;
    }
    else
    {
        source = &snap.fileChops;
        hasSource = snap.fileChops.buffer != nullptr && snap.fileChops.length > 64;
    }

    float* wetL = wetLeft.data();
    float* wetR = wetRight.data();

    if (snap.model.mode == PlayMode::sequencer)
    {
        if (hasSource)
        {
            renderSequence (sequencerVoice, *source, settings, startBeat, samplesPerBeat, wetL, wetR, n, snap.model.seed);
            currentStep.store (sequencerVoice.currentStep);
        }
        else
        {
            std::memcpy (wetL, left, sizeof (float) * (size_t) n);
            std::memcpy (wetR, right, sizeof (float) * (size_t) n);
            currentStep.store (-1);
        }
        midi.clear();
    }
    else
    {
        renderPads (snap, *source, hasSource, midi, n);
        midi.clear();
        currentStep.store (-1);
    }

    // Position in the loop at the block start, always within 0..1 (also before zero).
    double phase = std::fmod (startBeat, loopBeats) / loopBeats;
    if (phase < 0.0)
        phase += 1.0;
    loopPhase.store (juce::jlimit (0.0f, 1.0f, (float) phase));

    // Reverb on the wet signal.
    const float e = finiteOr (params.espacio->load(), 0.0f);
    if (e > 0.001f)
    {
        reverb.setParameters (shaping::reverbParameters (e));
        reverb.processStereo (wetL, wetR, n);
    }

    // Mix and output gain through their 30 ms ramps.
    mixRamp.setTargetValue (finiteOr (params.mix->load(), 1.0f));
    outputGainRamp.setTargetValue (juce::Decibels::decibelsToGain (finiteOr (params.salida->load(), 0.0f)));
    const bool separateRight = right != left;
    if (! mixRamp.isSmoothing() && ! outputGainRamp.isSmoothing())
    {
        // Settled ramps: the same sums with constant factors, a pass over whole blocks.
        const float m = mixRamp.getTargetValue();
        const float g = outputGainRamp.getTargetValue();
        if (m == 1.0f && g == 1.0f)
        {
            std::memcpy (left, wetL, sizeof (float) * (size_t) n);
            if (separateRight)
                std::memcpy (right, wetR, sizeof (float) * (size_t) n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
            if (separateRight)
                for (int i = 0; i < n; ++i)
                    right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = mixRamp.getNextValue();
            const float g = outputGainRamp.getNextValue();
            left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
            if (separateRight)
                right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
        }
    }

    releaseSnapshot (0);
}

void PlimoProcessor::renderPads (const Snapshot& snap, const ChopView& source, bool hasSource, juce::MidiBuffer& midi,
                                 int n) noexcept
{
    juce::FloatVectorOperations::clear (wetLeft.data(), n);
    juce::FloatVectorOperations::clear (wetRight.data(), n);
    const int request = padAuditionRequest.exchange (-1);

    if (! hasSource)
        return;

    if (request >= 0 && request < 16)
        if (auto* voice = startVoice (snap, source, 60 + request, 0.85f))
            voice->playMode = PadMode::oneShot;

    const double rate = sampleRate.load();
    voiceContext.source = &source;
    voiceContext.left = source.buffer->getReadPointer (0);
    voiceContext.right = source.buffer->getReadPointer (source.buffer->getNumChannels() > 1 ? 1 : 0);
    voiceContext.renderedUpTo = 0;
    voiceContext.fadeSamples = juce::jmax ((float) (finiteOr (params.fade->load(), 4.0f) * 0.001 * rate), 8.0f);

    // MIDI is read from its raw bytes: building a MidiMessage from a long SysEx allocates.
    for (const auto event : midi)
    {
        const int pos = juce::jlimit (0, n, event.samplePosition);
        renderVoices (pos);
        voiceContext.renderedUpTo = pos;

        if (event.numBytes < 3 || event.data == nullptr)
            continue;

        const int status = event.data[0] & 0xF0;
        const int note = event.data[1] & 0x7F;
        const int velocity = event.data[2] & 0x7F;

        if (status == 0x90 && velocity > 0)
        {
            startVoice (snap, source, note, (float) velocity / 127.0f);
        }
        else if (status == 0x80 || status == 0x90)
        {
            for (auto& v : padVoices)
            {
                if (v.active && v.note == note && v.held)
                {
                    v.held = false;
                    if (v.playMode != PadMode::oneShot)
                        v.releaseStep = (float) (1.0 / (0.03 * rate));
                }
            }
        }
    }

    renderVoices (n);
    voiceContext.renderedUpTo = n;

    for (auto& meter : padMeters)
        meter.store (meter.load() * 0.9f);
}
