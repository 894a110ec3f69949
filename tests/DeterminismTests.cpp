// What live capture plays does not depend on when the analysis thread finishes: a loop
// becomes the source at a loop boundary together with its own analysis. A bounce far
// faster than real time, an offline render and a render in real time of the same input,
// state and transport give the same samples, with the real analysis thread; and in real
// time the audio thread never waits for that thread.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double samplesPerBeat = rate * 60.0 / bpm;
constexpr int stepSamples = 6000; // a sixteenth at 120 BPM
constexpr int blockSize = 512;
constexpr double twoPi = 6.283185307179586;

// Paced in real time, a block the test thread starts later than this after its time is
// an overrun: the device goes on from now, as a sound card does, instead of asking for
// the missed blocks at once (which no device can buffer more than a few of).
constexpr double deviceBufferSeconds = 4.0 * blockSize / rate;

// Decaying notes of a C major scale, a third of a semitone sharp (so tuning moves them),
// one per step with its onset off the step grid (so the transients cut the loop), each
// loop different from the one before.
float input (int64_t i)
{
    static constexpr int scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
    int64_t step = i / stepSamples;
    int64_t onset = step * stepSamples + 900 + 250 * (step % 4);
    if (i < onset)
        onset -= stepSamples, --step; // the note of the step before still sounds
    if (step < 0)
        return 0.0f;
    const double f = 220.0 * std::pow (2.0, (scale[(step * 3) % 7] + 0.33) / 12.0);
    const double t = (double) (i - onset) / rate;
    const double env = std::exp (-t / 0.09);
    return (float) (0.4 * env * (std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t)));
}

struct Render
{
    std::vector<float> left, right;
    std::vector<int> playing;    // the source loop's generation after each block
    std::vector<double> blockMs; // how long each block took
    int boundaryWaits = 0;       // loop boundaries at which the audio thread waited

    float tuning[pl::maxSteps] {}; // the last source loop's own analysis, as it plays
    bool transients = false;
};

// A processor in step mode, live, cut at transients and tuned, on a host that plays from
// the song start in 512-sample blocks.
struct LiveRender
{
    testing_support::FakePlayHead head;
    PlimoProcessor p;

    LiveRender (int numSteps, bool offline)
    {
        p.setPlayHead (&head);
        p.setNonRealtime (offline);
        p.prepareToPlay (rate, blockSize);
        p.applyEdit (
            [numSteps] (pl::Model& m)
            {
                m.mode = PlayMode::sequencer;
                m.live = true;
                m.freeze = false;
                m.numSteps = numSteps;
                m.division = pl::transientDivision;
                m.tune = true;
                m.autoKey = true;
                m.banks[(size_t) m.currentBank] = pl::makeDefaultBank();
            },
            false);
        const std::pair<const char*, float> values[] = { { "afinar", 1.0f },
                                                         { "mix", 1.0f },
                                                         { "espacio", 0.0f },
                                                         { "salida", 0.0f } };
        for (auto [id, value] : values)
        {
            auto* param = p.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }
    }

    ~LiveRender() { p.setPlayHead (nullptr); }

    // Plays `loops` loops and one block; in real time each block starts when the wall
    // clock reaches its position (after an overrun, from then on), otherwise the next
    // follows at once. beforeBlock sees the position of each block before it is processed.
    Render run (int loops, bool realTime, const std::function<void (int64_t)>& beforeBlock = {})
    {
        const int64_t total = (int64_t) loops * p.model().numSteps * stepSamples + blockSize;
        Render r;
        r.left.reserve ((size_t) total + blockSize);
        r.right.reserve ((size_t) total + blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto seconds = [] (double s)
        { return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (s)); };
        auto start = Clock::now();
        for (int64_t position = 0; position < total; position += blockSize)
        {
            if (realTime)
            {
                const auto due = start + seconds (position / rate);
                const auto now = Clock::now();
                if (now > due + seconds (deviceBufferSeconds))
                    start += now - due;
                else
                    std::this_thread::sleep_until (due);
            }
            if (beforeBlock)
                beforeBlock (position);
            head.set (bpm, true, (double) position / samplesPerBeat);
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = input (position + i);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            const auto blockStart = Clock::now();
            p.processBlock (buffer, midi);
            r.blockMs.push_back (std::chrono::duration<double, std::milli> (Clock::now() - blockStart).count());
            midi.clear();
            r.left.insert (r.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            r.right.insert (r.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
            r.playing.push_back (p.capture.source.generation);
        }
        std::copy (std::begin (p.capture.sourceTuning), std::end (p.capture.sourceTuning), std::begin (r.tuning));
        r.transients = p.capture.sourceHasTransients;
        r.boundaryWaits = p.capture.boundaryWaits;
        return r;
    }
};

// Index of the first sample where two renders differ, -1 when they are the same.
int64_t firstDifference (const Render& a, const Render& b)
{
    if (a.left.size() != b.left.size())
        return 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return (int64_t) i;
    return -1;
}

// The output of one fast bounce for a step count, rendered once per test program.
const Render& fastBounce (int numSteps)
{
    static std::map<int, Render> renders;
    auto it = renders.find (numSteps);
    if (it == renders.end())
        it = renders.emplace (numSteps, LiveRender (numSteps, false).run (5, false)).first;
    return it->second;
}

constexpr int loopLengths[] = { 4, 8 }; // steps: loops of one and of two beats

} // namespace

TEST (Determinism, TwoFastBouncesAreBitIdentical)
{
    for (int numSteps : loopLengths)
    {
        const Render& first = fastBounce (numSteps);
        const Render second = LiveRender (numSteps, false).run (5, false);
        EXPECT_EQ (firstDifference (first, second), -1) << numSteps << " steps";

        // Loops 1 to 4 played, each from the boundary after the one where it completed,
        // cut at its transients and tuned by its own analysis: the output is no copy of
        // the input, and the analysis decided it.
        EXPECT_EQ (first.playing.back(), 4) << numSteps << " steps";
        EXPECT_TRUE (first.transients) << numSteps << " steps";
        float largestTuning = 0.0f;
        for (int j = 0; j < numSteps; ++j)
            largestTuning = std::max (largestTuning, std::abs (first.tuning[j]));
        EXPECT_GT (largestTuning, 0.1f) << numSteps << " steps";
        int differing = 0;
        for (size_t i = 0; i < first.left.size(); ++i)
            differing += std::abs (first.left[i] - input ((int64_t) i)) > 1.0e-3f ? 1 : 0;
        EXPECT_GT (differing, (int) first.left.size() / 4) << numSteps << " steps";
    }
}

TEST (Determinism, AnOfflineRenderEqualsAFastBounce)
{
    for (int numSteps : loopLengths)
    {
        const Render offline = LiveRender (numSteps, true).run (5, false);
        EXPECT_EQ (firstDifference (offline, fastBounce (numSteps)), -1) << numSteps << " steps";
    }
}

// Paced by the wall clock no boundary waits; each loop's analysis is done within the
// loop after it, so each loop still plays from the boundary after the one where it
// completed.
TEST (Determinism, ARenderInRealTimeEqualsAFastBounce)
{
    const Render realTime = LiveRender (4, false).run (5, true); // 2.5 s
    EXPECT_EQ (realTime.playing, fastBounce (4).playing);
    EXPECT_EQ (firstDifference (realTime, fastBounce (4)), -1);
    EXPECT_EQ (realTime.boundaryWaits, 0);
}

// With the analysis thread held out of the capture, paced blocks go on without waiting
// and the loop that plays keeps playing; once the analysis runs again, the newest loop
// plays from a later boundary.
TEST (Determinism, InRealTimeTheAudioThreadNeverWaitsForTheAnalysis)
{
    constexpr int64_t loop = 4 * stepSamples; // 24000 samples, half a second
    LiveRender rig (4, false);
    std::unique_lock<std::mutex> hold (rig.p.capture.captureResizeLock, std::defer_lock);
    int64_t heldFrom = -1, releasedAt = -1;

    // Loop 1 is analysed; from before it plays until after loop 4 completes, no
    // analysis runs.
    auto holdTheAnalysis = [&] (int64_t position)
    {
        const bool loopOneAnalysed = rig.p.analysisResults.analysedGeneration.load() == 1;
        if (heldFrom < 0 && position >= loop + loop / 4 && loopOneAnalysed)
        {
            hold.lock();
            heldFrom = position;
        }
        if (hold.owns_lock() && position >= 4 * loop + loop / 5)
        {
            hold.unlock();
            releasedAt = position;
        }
    };
    const Render r = rig.run (5, true, holdTheAnalysis);
    ASSERT_GE (heldFrom, 0);
    ASSERT_LT (heldFrom, 2 * loop);
    ASSERT_GT (releasedAt, 0);

    int mismatches = 0;
    for (size_t b = 0; b < r.playing.size(); ++b)
    {
        const int64_t start = (int64_t) b * blockSize, end = start + blockSize;
        // Loop 1 plays from the second boundary until the block that holds the fifth.
        const int expected = end <= 2 * loop ? 0 : (end <= 5 * loop ? 1 : 4);
        if (r.playing[b] != expected && ++mismatches <= 3)
            ADD_FAILURE() << "block " << b << " at " << start << " plays loop " << r.playing[b] << ", expected "
                          << expected;
    }
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (r.boundaryWaits, 0);
    // Nor does it wait on anything else the analysis holds: a block that did would last
    // until the analysis is let go, a second or more after it was held.
    EXPECT_LT (*std::max_element (r.blockMs.begin(), r.blockMs.end()), 1000.0);

    // What played while the analysis was held is loop 1, not silence.
    float level = 0.0f;
    for (int64_t i = 3 * loop; i < 4 * loop; ++i)
        level = std::max (level, std::abs (r.left[(size_t) i]));
    EXPECT_GT (level, 0.05f);
    EXPECT_EQ (rig.p.capture.pending.generation, 5);
}
