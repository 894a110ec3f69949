// The analysis thread on real loops: captured through processBlock, or handed over
// directly the way the audio thread does it (buffer, description, generation last,
// wake-up) when a test needs exact audio or the file source selected.
#include "TestHelpers.h"
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace testing_support;

namespace
{
// Exercises the analysis thread end to end: each test either drives processBlock under a
// FakePlayHead so capture completes loops by itself, or fills a capture buffer and the
// capturedLoop fields by hand and posts completion. The tests then poll, through waitFor, what the
// thread publishes: the processor's detectedKey, and the tuning, transient starts and generation
// counters in analysisResults, plus the displayTuning the editor reads. Generation numbers tie
// each result to the loop it came from, so every wait compares against the generation stored when
// that loop was handed over. Signals are functions of the absolute sample index, so live playback
// and rendered buffers carry identical samples.
constexpr double twoPi = 6.283185307179586;
// Polls until the condition holds: a correct build gets there in milliseconds, a busy
// machine under a sanitizer in seconds; half a minute is never reached.
bool waitFor (const std::function<bool()>& condition)
{
    // Returns whatever waitUntil returns, so an EXPECT on it fails instead of hanging when the
    // thread never reaches the condition.
    return waitUntil (condition, 30000);
}

// Builds a generator summing equal-amplitude sines at the given frequencies, evaluated at absolute
// sample index i; three voices at 0.2 peak at 0.6, below full scale.
std::function<float (int64_t)> chord (double rate, std::initializer_list<double> freqs, float amp = 0.2f)
{
    // Copied into a vector the lambda owns, since an initializer_list's backing array does not
    // outlive this call.
    std::vector<double> f (freqs);
    return [rate, f, amp] (int64_t i)
    {
        double v = 0.0;
        for (double x : f)
            v += amp * std::sin (twoPi * x * (double) i / rate);
        return (float) v;
    };
}

// Samples the signal at indices 0 to n-1, so a rendered loop holds the same samples playLive feeds
// when started from clock 0.
std::vector<float> render (const std::function<float (int64_t)>& signal, int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = signal (i);
    return v;
}

// Plays the host transport from `clock` on, with the signal on both input channels.
void playLive (PlimoProcessor& p, FakePlayHead& head, double bpm, double seconds, int block,
               const std::function<float (int64_t)>& signal, int64_t& clock)
{
    const double rate = p.sampleRate.load();
    const double samplesPerBeat = rate * 60.0 / bpm;
    // Rounded up so at least `seconds` of audio is played: 3 s at 48 kHz in 512-sample blocks is
    // 144000 / 512 = 281.25, giving 282 blocks.
    const int blocks = (int) std::ceil (seconds * rate / block);
    processBlocks (p, blocks, block,
                   [&] (juce::AudioBuffer<float>& b, int)
                   {
                       // The beat position is set before the block is filled, so the play head
                       // reports where this block starts; clock 24000 at 120 BPM and 48 kHz gives
                       // beat 1.0.
                       head.set (bpm, true, (double) clock / samplesPerBeat);
                       for (int i = 0; i < block; ++i)
                       {
                           // Indexed by the running clock, not the block offset, so the signal
                           // stays continuous across blocks and across calls sharing one clock.
                           const float s = signal (clock + i);
                           b.setSample (0, i, s);
                           b.setSample (1, i, s);
                       }
                       // clock is a reference, so a later call continues the transport where this
                       // one stopped.
                       clock += block;
                   });
}

// What the audio thread does when a loop completes, with the given audio.
int handOver (PlimoProcessor& p, const std::vector<float>& mono, int numSteps, int division, double stepSamples,
              int bufferIndex = 1)
{
    // A negative bufferIndex writes no audio and is published as is, modelling a completed loop
    // with no buffer behind it.
    if (bufferIndex >= 0)
        for (int ch = 0; ch < 2; ++ch)
            std::copy (mono.begin(), mono.end(), p.capture.captureBuffers[bufferIndex].getWritePointer (ch));
    // One past the last published generation, so each hand-over yields a new number the test can
    // wait for.
    const int generation = p.capture.capturedLoop.generation.load() + 1;
    p.capture.capturedLoop.bufferIndex.store (bufferIndex);
    p.capture.capturedLoop.length.store ((int) mono.size());
    p.capture.capturedLoop.stepSamples.store (stepSamples);
    p.capture.capturedLoop.numSteps.store (numSteps);
    p.capture.capturedLoop.division.store (division);
    // generation is stored after every other field, so a reader that sees the new number also sees
    // the buffer, length, step and grid that belong to it.
    p.capture.capturedLoop.generation.store (generation);
    // The analysis thread is woken only once the description is complete.
    p.capture.completion.post();
    return generation;
}

// Estimates the pitch of mono[start, start + len) and snaps it to the nearest offset in the given
// key; tests compare the thread's analysisTuning against this value.
float offsetOf (const std::vector<float>& mono, int start, int len, double rate, int root, bool minor)
{
    return nearestScaleOffset (estimateSamplePitch (mono.data() + start, len, rate), root, minor);
}

void setModel (PlimoProcessor& p, std::function<void (pl::Model&)> edit)
{
    p.applyEdit (std::move (edit), false);
}
} // namespace

TEST (AnalysisThread, DetectsTheKeyAndTransientsOfCapturedLoops)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    FakePlayHead head;
    p.setPlayHead (&head);
    // One-beat loops at 120 BPM (24000 samples) cut at transients.
    setModel (p,
              [] (pl::Model& m)
              {
                  m.division = 6;
                  m.numSteps = 4;
                  m.autoKey = true;
                  m.live = true;
              });

    int64_t clock = 0;
    // A C major triad, so the expected detected key is root 0, major.
    playLive (p, head, 120.0, 3.0, 512, chord (48000.0, { 261.63, 329.63, 392.0 }), clock);
    // Detached before polling so the processor keeps no pointer to this test's local play head.
    p.setPlayHead (nullptr);
    // Three seconds at 120 BPM is six one-beat loops; requiring only three leaves room for capture
    // start-up.
    ASSERT_GE (p.capture.capturedLoop.generation.load(), 3);

    EXPECT_TRUE (waitFor ([&] { return p.detectedKey().root == 0 && ! p.detectedKey().minor; }))
        << "root " << p.detectedKey().root << " minor " << p.detectedKey().minor;
    // The transient checks below run only after transientGeneration has caught up with the last
    // captured generation, so the starts belong to the final loop.
    EXPECT_TRUE (waitFor (
        [&] { return p.analysisResults.transientGeneration.load() == p.capture.capturedLoop.generation.load(); }));
    // All 16 slots must hold offsets inside the captured loop, including slots past numSteps.
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_GE (p.analysisResults.transientStarts[j].load(), 0) << j;
        EXPECT_LT (p.analysisResults.transientStarts[j].load(), p.capture.capturedLoop.length.load()) << j;
    }

    // With the live source selected the editor shows the thread's tuning.
    EXPECT_TRUE (waitFor (
        [&]
        {
            for (int j = 0; j < 16; ++j)
                if (p.displayTuning[j].load() != p.analysisResults.analysisTuning[j].load())
                    return false;
            return true;
        }));
}

// The 230 Hz tone is first analysed directly, giving the key it suggests and the offset the manual
// key root 9 minor would give; the asserts require them to differ by more than 0.3 so the
// processor check can tell which key it tuned to.
TEST (AnalysisThread, ManualKeyStillDetectsButTunesToTheModelKey)
{
    const double rate = 48000.0;
    const auto tone = chord (rate, { 230.0 }, 0.5f);
    const auto loop = render (tone, 24000);

    double chroma[12] {};
    computeChroma (chroma, loop.data(), 24000, rate);
    // Seeded with the starting key so the next assertion shows estimateKey actually moved it away.
    int root = 9;
    bool minor = true;
    ASSERT_TRUE (estimateKey (chroma, root, minor));
    ASSERT_FALSE (root == 9 && minor) << "the tone must point away from the starting key";
    // 6000 samples is a quarter of the 24000-sample render, the length of one of four steps.
    const float manual = offsetOf (loop, 0, 6000, rate, 9, true);
    ASSERT_GT (std::abs (manual - offsetOf (loop, 0, 6000, rate, root, minor)), 0.3f);

    PlimoProcessor p;
    p.prepareToPlay (rate, 512);
    FakePlayHead head;
    p.setPlayHead (&head);
    setModel (p,
              [] (pl::Model& m)
              {
                  m.division = 1;
                  m.numSteps = 4;
                  m.autoKey = false;
                  m.keyRoot = 9;
                  m.keyMinor = true;
              });

    int64_t clock = 0;
    playLive (p, head, 120.0, 2.5, 512, tone, clock);
    p.setPlayHead (nullptr);

    // With autoKey off the thread still detects the key, but the tuning below must stay relative
    // to the model's key.
    EXPECT_TRUE (waitFor ([&] { return p.detectedKey().root == root && p.detectedKey().minor == minor; }));
    EXPECT_TRUE (waitFor (
        [&]
        {
            for (int j = 0; j < 4; ++j)
                if (std::abs (p.analysisResults.analysisTuning[j].load() - manual) > 0.05f
                    || p.displayTuning[j].load() != p.analysisResults.analysisTuning[j].load())
                    return false;
            return true;
        }))
        << p.analysisResults.analysisTuning[0].load() << " vs " << manual;
    // Slots past numSteps 4 are zeroed.
    for (int j = 4; j < 16; ++j)
        EXPECT_EQ (p.analysisResults.analysisTuning[j].load(), 0.0f) << j;
}

TEST (AnalysisThread, FileSourceKeepsTheFilesDisplayTuning)
{
    TempFolder folder;
    juce::AudioBuffer<float> fileAudio (2, 4000);
    for (int i = 0; i < 4000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            fileAudio.setSample (ch, i, 0.5f * (float) std::sin (twoPi * 271.0 * i / 8000.0));

    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    setModel (p,
              [] (pl::Model& m)
              {
                  m.division = 3;
                  m.autoKey = false;
                  m.keyRoot = 9;
                  m.keyMinor = true;
              });
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("tone 120BPM.wav"), fileAudio, 8000.0, 32)));
    // loadFile leaves the model on the file source, so the displayTuning recorded here is the
    // file's.
    ASSERT_FALSE (p.snapshots.current()->model.live);
    float fileTuning[16];
    for (int j = 0; j < 16; ++j)
        fileTuning[j] = p.displayTuning[j].load();

    const auto loop = render (chord (48000.0, { 230.0 }, 0.5f), 24000);
    const float expected = offsetOf (loop, 0, 6000, 48000.0, 9, true);
    // Guards against the display check passing only because file and loop tunings coincide.
    ASSERT_NE (expected, fileTuning[0]);

    handOver (p, loop, 4, 1, 6000.0);
    // The thread still publishes analysisTuning for the handed-over loop, while displayTuning
    // stays the file's.
    EXPECT_TRUE (waitFor ([&] { return std::abs (p.analysisResults.analysisTuning[3].load() - expected) < 0.05f; }));
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.displayTuning[j].load(), fileTuning[j]) << j;
}

TEST (AnalysisThread, TransientStartsOfAHandedOverLoop)
{
    // Bursts at frames 10, 60 and 110 of a one-second loop; 8 steps of 6000 samples.
    const int n = 48000;
    std::vector<float> loop ((size_t) n, 0.0f);
    // Alternating ±0.4 per sample is a broadband burst; at 256 samples per frame the bursts start
    // at 2560, 15360 and 28160 and each lasts 1536 samples.
    for (int frame : { 10, 60, 110 })
        for (int i = frame * 256; i < (frame + 6) * 256; ++i)
            loop[(size_t) i] = (i % 2) == 0 ? 0.4f : -0.4f;

    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    const int generation = handOver (p, loop, 8, 6, 6000.0);
    ASSERT_TRUE (waitFor ([&] { return p.analysisResults.transientGeneration.load() == generation; }));

    // 0 first (the first onset lies past 30 ms), then the frame before each rise; the
    // missing ones continue the step grid, at most n - 1.
    const int expected[16] = { 0,     2304,  15104, 27904, 24000, 30000, 36000, 42000,
                               47999, 47999, 47999, 47999, 47999, 47999, 47999, 47999 };
    // Slots 1 to 3 are 9, 59 and 109 frames of 256; slot 4 resumes the grid at 4 × 6000 = 24000,
    // and from slot 8 the grid value of 48000 or more is clamped to 47999.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.analysisResults.transientStarts[j].load(), expected[j]) << j;
}

// Tuning is pre-filled with 0.5 to show which slots the thread writes: only the loop's 6 steps are
// zeroed, and the key stays at root 9 minor as found in a fresh processor.
TEST (AnalysisThread, SilentLoopKeepsTheKeyAndZeroesTheTunedChops)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    for (int j = 0; j < 16; ++j)
        p.analysisResults.analysisTuning[j].store (0.5f);

    // 24000 silent samples split into 6 steps of 4000.
    handOver (p, std::vector<float> (24000, 0.0f), 6, 1, 4000.0);
    ASSERT_TRUE (waitFor (
        [&]
        {
            for (int j = 0; j < 6; ++j)
                if (p.analysisResults.analysisTuning[j].load() != 0.0f)
                    return false;
            return true;
        }));
    for (int j = 6; j < 16; ++j)
        EXPECT_EQ (p.analysisResults.analysisTuning[j].load(), 0.5f) << j;
    EXPECT_EQ (p.detectedKey().root, 9);
    EXPECT_TRUE (p.detectedKey().minor);
}

TEST (AnalysisThread, UnusableLoopsAreSkipped)
{
    // Loops the thread must not touch: no buffer, under 2048 samples, a step under 64.
    const auto loud = render (chord (48000.0, { 261.63, 329.63, 392.0 }), 24000);
    struct Case
    {
        const char* what;
        int length;
        double step;
        bool noBuffer;
    };
    // Each case sits just past one limit: 2047 is one under 2048, 63.9 is under 64, and
    // bufferIndex -1 means no buffer.
    const Case cases[] = {
        { "2047 samples", 2047, 512.0, false },
        { "step of 63.9 samples", 24000, 63.9, false },
        { "no buffer", 24000, 6000.0, true },
    };

    std::vector<std::unique_ptr<PlimoProcessor>> processors;
    std::vector<int> generations;
    for (const auto& c : cases)
    {
        // Each case gets its own processor, so one skipped loop cannot be masked by another case's
        // results.
        auto p = std::make_unique<PlimoProcessor>();
        p->prepareToPlay (48000.0, 512);
        for (auto& t : p->analysisResults.analysisTuning)
            t.store (0.25f);
        generations.push_back (handOver (*p, std::vector<float> (loud.begin(), loud.begin() + c.length), 4, 6, c.step,
                                         c.noBuffer ? -1 : 1));
        processors.push_back (std::move (p));
    }

    // Once the thread has said it is done with a loop, anything it would do, it has done.
    for (size_t i = 0; i < processors.size(); ++i)
    {
        const auto& p = *processors[i];
        // analysedGeneration marks the thread as finished with a loop whether or not it analysed
        // it, so the unchanged key, transientGeneration -1 and tuning 0.25 then prove a skip, not
        // a delay.
        ASSERT_TRUE (waitFor ([&] { return p.analysisResults.analysedGeneration.load() == generations[i]; }))
            << cases[i].what;
        EXPECT_EQ (p.detectedKey().root, 9) << cases[i].what;
        EXPECT_TRUE (p.detectedKey().minor) << cases[i].what;
        EXPECT_EQ (p.analysisResults.transientGeneration.load(), -1) << cases[i].what;
        EXPECT_EQ (p.analysisResults.analysisTuning[0].load(), 0.25f) << cases[i].what;
    }
}

TEST (AnalysisThread, ShortCapturedLoopsAreSkippedLongerOnesAnalysed)
{
    // At 8 kHz and 300 BPM a beat is 1600 samples: 4 transient steps make a loop too
    // short to analyse, 16 make one of 6400 samples.
    PlimoProcessor p;
    p.prepareToPlay (8000.0, 256);
    FakePlayHead head;
    p.setPlayHead (&head);
    setModel (p,
              [] (pl::Model& m)
              {
                  m.division = 6;
                  m.numSteps = 4;
              });
    const auto signal = chord (8000.0, { 261.63, 329.63, 392.0 });

    int64_t clock = 0;
    playLive (p, head, 300.0, 2.0, 256, signal, clock);
    ASSERT_GE (p.capture.capturedLoop.generation.load(), 5);
    // Division 6 makes a step a quarter beat, 400 samples, so four steps make a 1600-sample loop.
    ASSERT_LT (p.capture.capturedLoop.length.load(), 2048);
    const int shortLoop = p.capture.capturedLoop.generation.load();
    ASSERT_TRUE (waitFor ([&] { return p.analysisResults.analysedGeneration.load() == shortLoop; }));
    EXPECT_EQ (p.analysisResults.transientGeneration.load(), -1);
    EXPECT_EQ (p.detectedKey().root, 9);
    EXPECT_TRUE (p.detectedKey().minor);

    // Sixteen steps give 6400-sample loops, over the limit; clock keeps running from the first
    // playback.
    setModel (p, [] (pl::Model& m) { m.numSteps = 16; });
    playLive (p, head, 300.0, 3.0, 256, signal, clock);
    p.setPlayHead (nullptr);
    EXPECT_TRUE (waitFor ([&] { return p.analysisResults.transientGeneration.load() > 0; }));
    EXPECT_TRUE (waitFor ([&] { return p.detectedKey().root == 0 && ! p.detectedKey().minor; }));
}

TEST (AnalysisThread, DestroyingAWaitingProcessorIsQuick)
{
    EXPECT_TRUE (destructionCutsThePollShort());
}

TEST (AnalysisThread, StressVeryShortLoopsWhileAnalysing)
{
    // 4 steps of 1/32 at 300 BPM: a loop every 4800 samples, far faster than real time,
    // while the message thread edits, switches the grid and copies the captured loop.
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 256);
    FakePlayHead head;
    p.setPlayHead (&head);
    setModel (p,
              [] (pl::Model& m)
              {
                  m.division = 0;
                  m.numSteps = 4;
                  m.live = true;
                  m.mode = PlayMode::sequencer;
              });

    std::atomic<bool> finite { true };
    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
            const auto signal = chord (48000.0, { 220.0, 277.18, 329.63 });
            // 9600 samples per beat; a 1/32 step is 1200 samples, so four steps loop every 4800.
            const double samplesPerBeat = 48000.0 * 60.0 / 300.0;
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // Four seconds of audio in 750 blocks of 256, pushed without real-time pacing.
            for (int64_t clock = 0; clock < 48000 * 4; clock += 256)
            {
                head.set (300.0, true, (double) clock / samplesPerBeat);
                for (int i = 0; i < 256; ++i)
                {
                    // Loud for the first 300 of every 1200 samples, so each step begins with a
                    // jump in level.
                    const float s = signal (clock + i) * (((clock + i) % 1200) < 300 ? 1.0f : 0.3f);
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                p.processBlock (buffer, midi);
                // Latched, so a single bad block anywhere fails the check after join.
                if (! allFinite (buffer))
                    finite.store (false);
            }
            done.store (true);
        });

    juce::AudioBuffer<float> copy;
    ChopView view;
    // Runs until the audio thread finishes, flipping division between 6 and 0 each pass and
    // copying the captured loop, whose samples must be finite whenever the copy succeeds.
    for (int i = 0; ! done.load(); ++i)
    {
        p.applyEdit ([i] (pl::Model& m) { m.division = (i % 2) == 0 ? 6 : 0; }, false);
        if (p.copyCapturedLoop (copy, view))
        {
            EXPECT_TRUE (allFinite (copy));
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    audio.join();
    p.setPlayHead (nullptr);

    EXPECT_TRUE (finite.load());
    // More than 10 completed loops shows the run really produced many hand-overs.
    EXPECT_GT (p.capture.capturedLoop.generation.load(), 10);
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_TRUE (std::isfinite (p.analysisResults.analysisTuning[j].load()));
        EXPECT_GE (p.analysisResults.transientStarts[j].load(), 0);
    }
}
