#pragma once

// The host rig, input codes and parameter helpers shared by the processBlock tests.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace testing_support::process_block
{
// Named directly by tests that set up a processor of their own.
using testing_support::FakePlayHead;
using testing_support::ScriptedAnalysis;

inline constexpr double rate48k = 48000.0;
inline constexpr double samplesPerBeat120 = 24000.0; // 120 BPM at 48 kHz
inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

inline void setParam (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline float rawParam (PlimoProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline void configure (PlimoProcessor& p, PlayMode mode, int numSteps, int division, bool live = true)
{
    p.applyEdit (
        [=] (pl::Model& m)
        {
            m.mode = mode;
            m.numSteps = numSteps;
            m.division = division;
            m.live = live;
            m.freeze = false;
            m.tune = false;
        },
        false);
}

// Input value of host sample `position`: exact in float and unique per position, so a
// captured sample tells where it came from. Valid for positions from -30000 on.
inline float code (int64_t position)
{
    return (float) std::ldexp ((double) (position + 30001), -18);
}

inline int64_t floorMod (int64_t a, int64_t b)
{
    return ((a % b) + b) % b;
}

// A processor driven by a host whose transport plays at a sample position the test
// moves; the input carries code(position) on the left and its negation on the right.
struct HostRig
{
    PlimoProcessor p;
    FakePlayHead head;
    double bpm = 120.0;
    bool playing = true;
    int64_t position = 0;
    juce::AudioBuffer<float> out;
    // The test decides what the analysis of each captured loop finds (no tuning, no
    // transients unless it says so); a completed loop plays from the next boundary.
    ScriptedAnalysis analysis { p };
    // Cleared by a test that answers (or withholds) the analysis itself; the host then
    // counts as playing in real time, so no boundary waits for an answer.
    bool answerEachBlock = true;

    explicit HostRig (double sampleRate = rate48k, int maxBlock = 512)
    {
        p.setPlayHead (&head);
        p.prepareToPlay (sampleRate, maxBlock);
    }

    void prepare (double sampleRate, int maxBlock) { p.prepareToPlay (sampleRate, maxBlock); }

    double samplesPerBeat() const { return p.sampleRate.load() * 60.0 / bpm; }

    void block (int n)
    {
        head.set (bpm, playing, (double) position / samplesPerBeat());
        out.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            out.setSample (0, i, code (position + i));
            out.setSample (1, i, -code (position + i));
        }
        juce::MidiBuffer midi;
        if (! answerEachBlock)
            p.pace.reset();
        p.processBlock (out, midi);
        if (answerEachBlock)
            analysis.answer();
        position += n;
    }

    // Plays `samples` samples from the current position in blocks of at most blockSize.
    void run (int64_t samples, int blockSize = 480)
    {
        while (samples > 0)
        {
            const int n = (int) std::min<int64_t> (samples, blockSize);
            block (n);
            samples -= n;
        }
    }

    void runTo (int64_t end, int blockSize = 480) { run (end - position, blockSize); }

    bool runUntilCaptured (int64_t limit)
    {
        while (! p.loopCaptured.load() && position < limit)
            block (512);
        return p.loopCaptured.load();
    }
};

// Expected capture content of a 24000-sample loop whose stored samples came from host
// positions loopStart + offset for offsets in [from, to), silence elsewhere.
inline void expectCaptured (const juce::AudioBuffer<float>& b, int64_t loopStart, int from, int to, const char* name)
{
    int mismatches = 0;
    for (int o = 0; o < 24000; ++o)
    {
        const float expected = (o >= from && o < to) ? code (loopStart + o) : 0.0f;
        if (b.getSample (0, o) != expected || b.getSample (1, o) != -expected)
            if (++mismatches <= 3)
                ADD_FAILURE() << name << ": offset " << o << " holds " << b.getSample (0, o) << ", expected "
                              << expected;
    }
    EXPECT_EQ (mismatches, 0) << name;
}

// The processor's loop phase reference: position in the loop at the block start.
inline double expectedPhase (double startBeat, double loopBeats)
{
    double ph = std::fmod (startBeat, loopBeats) / loopBeats;
    return ph < 0.0 ? ph + 1.0 : ph;
}

inline double phaseDistance (double a, double b)
{
    const double d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}
} // namespace testing_support::process_block
