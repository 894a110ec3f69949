// processBlock cost at 48 kHz in five situations, and the step renderer alone, each as a ratio to
// juce::Reverb::processStereo alone on the same buffers (measured in the same run).
//
// Costs are CPU time of the rendering thread. The benchmark renders hundreds of times
// faster than real time, so at loop boundaries processBlock may wait for the analysis of
// the loop just captured (as it does for any host far ahead of real time); wall time
// would count that wait, and the analysis thread's speed, as processing. The wall time
// is reported beside it.
#include "processor/PlimoProcessor.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
constexpr double rate = 48000.0;

// CPU time of the calling thread, in nanoseconds.
double threadNanoseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
}

struct Playhead : juce::AudioPlayHead
{
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }
};

void fillInput (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.3f * std::sin (0.02f * (float) (blockIndex * buffer.getNumSamples() + i)));
}

// Nanoseconds per sample of the reverb alone on blocks of n samples.
double reverbNsPerSample (int n)
{
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.55f + 0.35f * 0.5f;
    p.damping = 0.45f;
    p.wetLevel = 0.1f;
    p.dryLevel = 0.425f;
    reverb.setParameters (p);
    juce::AudioBuffer<float> buffer (2, n);
    const int iterations = juce::jmax (200, 400000 / n);
    fillInput (buffer, 0);
    const double t0 = threadNanoseconds();
    for (int k = 0; k < iterations; ++k)
    {
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    return (threadNanoseconds() - t0) / ((double) iterations * n);
}

void setParameter (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void runCase (benchmark::State& state, PlimoProcessor& p, Playhead& head, juce::MidiBuffer* midiTemplate)
{
    const int n = (int) state.range (0);
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    int block = 0;
    const double reverbNs = reverbNsPerSample (n);

    // The input is made once; each block only copies it in, as a host hands over audio.
    juce::AudioBuffer<float> input (2, n * 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.3f * std::sin (0.02f * (float) i));

    const auto wall0 = std::chrono::steady_clock::now();
    const double t0 = threadNanoseconds();
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, (block % 64) * n, n);
        if (midiTemplate != nullptr)
            midi = *midiTemplate;
        p.processBlock (buffer, midi);
        head.ppq += n / 24000.0;
        ++block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double ns = (threadNanoseconds() - t0) / ((double) state.iterations() * n);
    const auto wall1 = std::chrono::steady_clock::now();

    state.counters["ns_per_sample"] = ns;
    state.counters["wall_ns_per_sample"] =
        std::chrono::duration<double, std::nano> (wall1 - wall0).count() / ((double) state.iterations() * n);
    state.counters["x_realtime"] = (1.0e9 / rate) / ns;
    state.counters["reverb_ns_per_sample"] = reverbNs;
    state.counters["ratio_to_reverb"] = ns / reverbNs;
    state.SetItemsProcessed (state.iterations() * n);
}

std::unique_ptr<PlimoProcessor> makeProcessor (Playhead& head)
{
    auto p = std::make_unique<PlimoProcessor>();
    p->prepareToPlay (rate, 2048);
    p->setPlayHead (&head);
    return p;
}

void captureOneLoop (PlimoProcessor& p, Playhead& head)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 2000 && ! p.loopCaptured.load(); ++b)
    {
        fillInput (buffer, b);
        p.processBlock (buffer, midi);
        head.ppq += 512 / 24000.0;
    }
}

// The step settings both step-mode benchmarks play: filter, ratchets, pan and pitch busy.
void shapeBenchStep (pl::Step& s, int i)
{
    s.filter = 0.5f;
    s.stutter = 4;
    s.pan = (i % 2 == 0) ? -0.6f : 0.6f;
    s.pitch = (float) (i % 5 - 2);
}

// A processor in pads mode on a captured loop, its sixteen filtered pads in mode, all
// sixteen voices started.
std::unique_ptr<PlimoProcessor> padsProcessor (Playhead& head, PadMode mode)
{
    auto p = makeProcessor (head);
    setParameter (*p, "espacio", 0.5f);
    p->applyEdit (
        [mode] (pl::Model& m)
        {
            m.mode = PlayMode::sequencer;
            m.numSteps = 16;
            m.padMode = mode;
            for (auto& pad : m.pads)
                pad.filter = 0.5f;
        },
        false);
    captureOneLoop (*p, head);
    p->applyEdit ([] (pl::Model& m) { m.mode = PlayMode::pads; }, false);

    juce::MidiBuffer start;
    for (int k = 0; k < 16; ++k)
        start.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> warm (2, 64);
    p->processBlock (warm, start);
    return p;
}

void countVoices (benchmark::State& state, const PlimoProcessor& p)
{
    int active = 0;
    for (auto& v : p.padVoices.voices)
        active += v.active ? 1 : 0;
    state.counters["active_voices"] = active;
    state.counters["per_voice_ratio_to_reverb"] = state.counters["ratio_to_reverb"].value / juce::jmax (1, active);
}

// 64 MIDI events per block that leave the voices sounding.
juce::MidiBuffer controllerEvents (int n)
{
    juce::MidiBuffer events;
    for (int e = 0; e < 64; ++e)
        events.addEvent (juce::MidiMessage::controllerEvent (1, 1, e), (e * n) / 64);
    return events;
}
} // namespace

// (a) 16 steps, all filtered, stuttered and panned, reverb on, live capture running.
static void BM_StepMode (benchmark::State& state)
{
    Playhead head;
    auto p = makeProcessor (head);
    setParameter (*p, "espacio", 0.5f);
    p->applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::sequencer;
            m.numSteps = 16;
            for (int i = 0; i < 16; ++i)
                shapeBenchStep (m.banks[0][(size_t) i], i);
        },
        false);
    captureOneLoop (*p, head);
    runCase (state, *p, head, nullptr);
    p->setPlayHead (nullptr);
}

// (b) pads mode, 16 filtered voices in loop mode, 64 MIDI events per block.
static void BM_PadsMode (benchmark::State& state)
{
    Playhead head;
    auto p = padsProcessor (head, PadMode::loop);
    auto events = controllerEvents ((int) state.range (0));
    runCase (state, *p, head, &events);
    countVoices (state, *p);
    p->setPlayHead (nullptr);
}

// (c) pass-through with no source.
static void BM_PassThrough (benchmark::State& state)
{
    Playhead head;
    auto p = makeProcessor (head);
    setParameter (*p, "espacio", 0.0f);
    p->applyEdit (
        [] (pl::Model& m)
        {
            m.live = false;
            m.mode = PlayMode::sequencer;
        },
        false);
    runCase (state, *p, head, nullptr);
    p->setPlayHead (nullptr);
}

// (d) The step renderer alone, on the pattern of (a), from a two-second source cut into
// sixteen chops; its share of (a) without capture, reverb and mix.
static void BM_StepRenderer (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const double reverbNs = reverbNsPerSample (n);
    juce::AudioBuffer<float> audio (2, 96000);
    fillInput (audio, 0);
    ChopView source;
    source.buffer = &audio;
    source.length = audio.getNumSamples();
    source.sampleRate = rate;
    for (int c = 0; c < 16; ++c)
    {
        source.starts[c] = c * 6000;
        source.lengths[c] = 6000;
    }
    RenderSettings settings;
    for (int i = 0; i < 16; ++i)
    {
        settings.steps[(size_t) i].chop = i;
        shapeBenchStep (settings.steps[(size_t) i], i);
    }
    SequencerVoice voice;
    voice.reset (rate);
    std::vector<float> left ((size_t) n), right ((size_t) n);
    double beat = 0.0;
    const double t0 = threadNanoseconds();
    for (auto _ : state)
    {
        renderSequence (voice, source, settings, beat, 24000.0, left.data(), right.data(), n, 1);
        beat += n / 24000.0;
        benchmark::DoNotOptimize (left.data());
    }
    const double ns = (threadNanoseconds() - t0) / ((double) state.iterations() * n);
    state.counters["ns_per_sample"] = ns;
    state.counters["reverb_ns_per_sample"] = reverbNs;
    state.counters["ratio_to_reverb"] = ns / reverbNs;
}

// (e) as (b) with the notes held for a minute first: a held note costs as much late as
// early.
static void BM_PadsModeHeldLong (benchmark::State& state)
{
    Playhead head;
    auto p = padsProcessor (head, PadMode::loop);
    const int n = (int) state.range (0);
    auto events = controllerEvents (n);
    juce::AudioBuffer<float> buffer (2, n);
    for (int b = 0; b < (int) (60.0 * rate) / n; ++b)
    {
        fillInput (buffer, b);
        auto midi = events;
        p->processBlock (buffer, midi);
        head.ppq += n / 24000.0;
    }
    runCase (state, *p, head, &events);
    countVoices (state, *p);
    p->setPlayHead (nullptr);
}

// (f) pads mode, one-shots: sixteen new notes in every block, each taking over the voice
// that has played longest.
static void BM_PadsOneShots (benchmark::State& state)
{
    Playhead head;
    auto p = padsProcessor (head, PadMode::oneShot);
    const int n = (int) state.range (0);
    juce::MidiBuffer notes;
    for (int k = 0; k < 16; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100), (k * n) / 16);
    runCase (state, *p, head, &notes);
    countVoices (state, *p);
    p->setPlayHead (nullptr);
}

// A plain copy of the block, the floor for the pass-through case.
static void BM_PlainCopy (benchmark::State& state)
{
    const int n = (int) state.range (0);
    juce::AudioBuffer<float> a (2, n), b (2, n);
    fillInput (a, 0);
    const double t0 = threadNanoseconds();
    for (auto _ : state)
    {
        b.copyFrom (0, 0, a, 0, 0, n);
        b.copyFrom (1, 0, a, 1, 0, n);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    state.counters["ns_per_sample"] = (threadNanoseconds() - t0) / ((double) state.iterations() * n);
}

BENCHMARK (BM_StepMode)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_PadsMode)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_PadsModeHeldLong)->Arg (512);
BENCHMARK (BM_PadsOneShots)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_StepRenderer)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_PassThrough)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_PlainCopy)->Arg (64)->Arg (512)->Arg (2048);
