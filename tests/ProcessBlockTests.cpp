/*
 * Drives PlimoProcessor::processBlock through a scripted host. HostRig moves a transport position,
 * tells the play head its beat, fills the input with code(position) so each captured sample tells
 * where it came from, processes, and then has ScriptedAnalysis answer. Tests cover the transport
 * (tempo and play state, beat clock, loop phase) and live capture. For capture they check
 * completion past 90 %, the hand-over from the written buffer to pending to source at boundaries,
 * freeze, pattern changes and late analysis. They also cover chops, ramps, reverb against a
 * juce::Reverb reference, and bad host input. Most tests need prepareToPlay before the first
 * block, and a completed loop plays only from the boundary after its analysis.
 */
#include "PlimoProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using testing_support::FakePlayHead;
using testing_support::ScriptedAnalysis;

namespace
{
constexpr double rate48k = 48000.0;
constexpr double samplesPerBeat120 = 24000.0; // 120 BPM at 48 kHz
// A NaN and an infinity, used as host tempos and positions in the transport table.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Converts a value in the parameter's own units (decibels for "salida", for instance) to the
// normalised 0..1 range the host interface takes. A failing ASSERT_NE returns only from this
// helper, so the test is marked failed but the caller keeps running.
void setParam (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Returns the value the parameter actually holds, in its own units, so expectations use that value
// rather than the one passed to setParam.
float rawParam (PlimoProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

// Sets mode, step count, division and the live flag in one edit, and clears freeze and tune. Every
// test therefore starts capturing or playing unfrozen and untuned. With live false and no file
// loaded there is no source.
void configure (PlimoProcessor& p, PlayMode mode, int numSteps, int division, bool live = true)
{
    p.applyEdit ([=] (pl::Model& m) {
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
float code (int64_t position) { return (float) std::ldexp ((double) (position + 30001), -18); }

// A remainder that is never negative for positive b. For example, floorMod(-1, 24000) = ((-1 %
// 24000) + 24000) % 24000 = 23999, where plain % would give -1 for pre-roll positions.
int64_t floorMod (int64_t a, int64_t b) { return ((a % b) + b) % b; }

// A processor driven by a host whose transport plays at a sample position the test
// moves; the input carries code(position) on the left and its negation on the right.
struct HostRig
{
    PlimoProcessor p;
    FakePlayHead head;
    // Used both for the play head and for samplesPerBeat, so changing it changes the beat
    // positions the host reports.
    double bpm = 120.0;
    bool playing = true;
    // Host sample at the start of the next block. block() advances it by the block size; tests
    // assign it directly to make the host jump.
    int64_t position = 0;
    // Holds the last block after processing: the input codes go in and the processor's output
    // comes back in place.
    juce::AudioBuffer<float> out;
    // The test decides what the analysis of each captured loop finds (no tuning, no
    // transients unless it says so); a completed loop plays from the next boundary.
    ScriptedAnalysis analysis { p };
    // Cleared by a test that answers (or withholds) the analysis itself; the host then
    // counts as playing in real time, so no boundary waits for an answer.
    bool answerEachBlock = true;

    // The play head is attached before preparation, so the rig can call block() as soon as it is
    // constructed. The rate decides capture capacity and buffer sizes (see
    // SampleRateChangeBetweenPreparations).
    explicit HostRig (double sampleRate = rate48k, int maxBlock = 512)
    {
        p.setPlayHead (&head);
        p.prepareToPlay (sampleRate, maxBlock);
    }

    // Prepares the same processor again; tests use this to check what preparation clears and what
    // it keeps.
    void prepare (double sampleRate, int maxBlock) { p.prepareToPlay (sampleRate, maxBlock); }

    // Uses the prepared rate, not rate48k: 48000 * 60 / 120 = 24000, and at 8 kHz and 30 BPM it is
    // 16000.
    double samplesPerBeat() const { return p.sampleRate.load() * 60.0 / bpm; }

    // Order per block: the play head gets the block's start beat, the input is filled,
    // processBlock runs, the analysis is answered, and only then does position advance. A loop
    // completed in this block is therefore analysed before the next block, but it never plays in
    // the block that completed it.
    void block (int n)
    {
        // The beat is derived from the sample position. Position 12000 at 120 BPM and 48 kHz is
        // beat 0.5.
        head.set (bpm, playing, (double) position / samplesPerBeat());
        // The arguments keep no old content, clear no extra space and avoid reallocating, so
        // shrinking the block size reuses the storage; every sample is overwritten just below.
        out.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            out.setSample (0, i, code (position + i));
            out.setSample (1, i, -code (position + i));
        }
        juce::MidiBuffer midi;
        // The reset runs before processBlock in every block while the test handles the analysis
        // itself.
        if (! answerEachBlock)
            p.pace.reset();
        p.processBlock (out, midi);
        if (answerEachBlock)
            analysis.answer();
        // The position advances after processing, so the next block continues exactly where this
        // one ended, with no gap or overlap.
        position += n;
    }

    // Plays `samples` samples from the current position in blocks of at most blockSize.
    void run (int64_t samples, int blockSize = 480)
    {
        // Splits the span into full blocks plus a remainder. For example, run(1000, 480) plays
        // blocks of 480, 480 and 40.
        while (samples > 0)
        {
            const int n = (int) std::min<int64_t> (samples, blockSize);
            block (n);
            samples -= n;
        }
    }

    // A target at or behind the current position plays nothing, because run only loops while
    // samples > 0.
    void runTo (int64_t end, int blockSize = 480) { run (end - position, blockSize); }

    // Plays 512-sample blocks until the processor reports a captured loop or the position reaches
    // the limit. It returns the flag so callers can ASSERT on it, and the limit ends the loop if
    // capture never happens.
    bool runUntilCaptured (int64_t limit)
    {
        while (! p.loopCaptured.load() && position < limit)
            block (512);
        return p.loopCaptured.load();
    }
};

// Expected capture content of a 24000-sample loop whose stored samples came from host
// positions loopStart + offset for offsets in [from, to), silence elsewhere.
void expectCaptured (const juce::AudioBuffer<float>& b, int64_t loopStart, int from, int to, const char* name)
{
    // Counts every wrong offset but reports only the first three, so a fully wrong buffer gives
    // one short failure plus the total.
    int mismatches = 0;
    for (int o = 0; o < 24000; ++o)
    {
        // The right channel is compared with the negated code, the way HostRig writes it. Offsets
        // outside [from, to) must still be zero.
        const float expected = (o >= from && o < to) ? code (loopStart + o) : 0.0f;
        if (b.getSample (0, o) != expected || b.getSample (1, o) != -expected)
            if (++mismatches <= 3)
                ADD_FAILURE() << name << ": offset " << o << " holds " << b.getSample (0, o) << ", expected " << expected;
    }
    EXPECT_EQ (mismatches, 0) << name;
}

// The processor's loop phase reference: position in the loop at the block start.
double expectedPhase (double startBeat, double loopBeats)
{
    // fmod keeps the sign of startBeat, so negative beats need the +1. For example, startBeat -1
    // with a 4-beat loop gives fmod -1, then -0.25, then 0.75.
    double ph = std::fmod (startBeat, loopBeats) / loopBeats;
    return ph < 0.0 ? ph + 1.0 : ph;
}

// Distance on a circle of length 1, so 0.0 and 1.0 count as the same phase; this is needed where a
// tiny negative beat can round to phase 1.
double phaseDistance (double a, double b)
{
    const double d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}
} // namespace

//============================================================================== transport

TEST (ProcessBlock, TempoAndPlayStateFromTheHost)
{
    // Three host setups: no play head attached, a play head that reports no position, and one that
    // reports position info.
    enum Head { noPlayHead, noPosition, positionOnly };
    struct Case
    {
        const char* name;
        Head head;
        bool hasBpm;
        double bpm;
        bool playing;
        bool hasPpq;
        double ppq;
        float expectedBpm;
        bool expectedPlaying;
        bool followsHost; // else the free clock (started at 3 beats) runs
    };
    // Expected tempos show the clamping: 20 and 0 BPM give 30, 400 gives 300, and NaN and ±inf
    // fall back to 120. The host position is followed only when the host plays at a finite
    // position.
    const Case cases[] = {
        { "no play head", noPlayHead, false, 0, false, false, 0, 120.0f, false, false },
        { "no position", noPosition, false, 0, false, false, 0, 120.0f, false, false },
        { "position without tempo", positionOnly, false, 0, false, false, 0, 120.0f, false, false },
        { "20 BPM", positionOnly, true, 20.0, false, false, 0, 30.0f, false, false },
        { "0 BPM", positionOnly, true, 0.0, false, false, 0, 30.0f, false, false },
        { "400 BPM playing", positionOnly, true, 400.0, true, true, 8.0, 300.0f, true, true },
        { "NaN BPM", positionOnly, true, notANumber, true, true, 2.0, 120.0f, true, true },
        { "+inf BPM", positionOnly, true, inf, false, false, 0, 120.0f, false, false },
        { "-inf BPM", positionOnly, true, -inf, false, false, 0, 120.0f, false, false },
        { "stopped ignores position", positionOnly, true, 140.0, false, true, 50.0, 140.0f, false, false },
        { "playing without position", positionOnly, true, 140.0, true, false, 0, 140.0f, true, false },
        { "playing at NaN position", positionOnly, true, 140.0, true, true, notANumber, 140.0f, true, false },
        { "playing at inf position", positionOnly, true, 140.0, true, true, inf, 140.0f, true, false },
        { "pre-roll", positionOnly, true, 90.0, true, true, -2.5, 90.0f, true, true },
    };

    // One processor and play head serve every case; the play head and beatClock are reset at the
    // top of each iteration.
    FakePlayHead head;
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    // 16 steps at division 1 make a 4-beat loop, the loop length passed to expectedPhase below.
    configure (p, PlayMode::sequencer, 16, 1, false); // loop of 4 beats
    for (const auto& c : cases)
    {
        // The noPlayHead case also sets a position, but that play head is never attached (see
        // setPlayHead below).
        head.hasPosition = c.head != noPosition;
        // Clears every field so that a tempo or position from the previous case cannot carry over.
        head.info = {};
        if (c.hasBpm)
            head.info.setBpm (c.bpm);
        head.info.setIsPlaying (c.playing);
        if (c.hasPpq)
            head.info.setPpqPosition (c.ppq);
        p.setPlayHead (c.head != noPlayHead ? &head : nullptr);
        // A known free-clock start: cases that do not follow the host must advance from beat 3.
        p.beatClock = 3.0;

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        EXPECT_EQ (p.hostBpm.load(), c.expectedBpm) << c.name;
        EXPECT_EQ (p.hostPlaying.load(), c.expectedPlaying) << c.name;
        const double startBeat = c.followsHost ? c.ppq : 3.0;
        // One block advances 512 * bpm / (60 * 48000) beats. For the 400 BPM case, clamped to 300:
        // 8 + 512 * 300 / 2880000 = 8.05333.
        EXPECT_NEAR (p.beatClock, startBeat + 512.0 * c.expectedBpm / (60.0 * rate48k), 1e-9) << c.name;
        // The phase is taken at the block start. For the pre-roll case: fmod(-2.5, 4) = -2.5,
        // divided by 4 gives -0.625, plus 1 gives 0.375.
        EXPECT_NEAR (p.loopPhase.load(), expectedPhase (startBeat, 4.0), 1e-6) << c.name;
        EXPECT_TRUE (testing_support::allFinite (buffer)) << c.name;
    }
}

// While the host plays, the clock jumps to the host position; while stopped, it runs on from
// wherever the last block left it, at the host tempo.
TEST (ProcessBlock, BeatClockFollowsTheHostAndRunsOnWhenStopped)
{
    HostRig rig;
    configure (rig.p, PlayMode::sequencer, 16, 1, false);
    auto& p = rig.p;

    struct Block
    {
        bool playing;
        double bpm;
        double ppq;           // given to the host in every block; used only while playing
        double expectedStart; // beat position the block starts at
    };
    // 512 / 24000 = 0.021333 beats, the advance of one 512-sample block at 120 BPM.
    const double b512 = 512.0 / samplesPerBeat120;
    const Block blocks[] = {
        { false, 120.0, 100.0, 0.0 },               // stopped: free clock from 0
        { false, 120.0, 100.0, b512 },
        { true, 120.0, 10.0, 10.0 },                // host plays: its position
        { true, 120.0, 10.0 + b512, 10.0 + b512 },
        { true, 120.0, 3.0, 3.0 },                  // the host jumps back
        { false, 120.0, 0.0, 3.0 + b512 },          // stops: continues from where the host left
        { false, 60.0, 0.0, 3.0 + 2.0 * b512 },     // tempo change while stopped
        { false, 60.0, 0.0, 3.0 + 2.0 * b512 + 512.0 / 48000.0 },
    };
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int index = 0;
    for (const auto& b : blocks)
    {
        rig.head.set (b.bpm, b.playing, b.ppq);
        buffer.clear();
        p.processBlock (buffer, midi);
        // At 60 BPM a beat is 48000 samples, so a block advances 512 / 48000 beats, as the last
        // row's start shows.
        const double spb = rate48k * 60.0 / b.bpm;
        EXPECT_NEAR (p.beatClock, b.expectedStart + 512.0 / spb, 1e-9) << "block " << index;
        EXPECT_NEAR (p.loopPhase.load(), expectedPhase (b.expectedStart, 4.0), 1e-6) << "block " << index;
        EXPECT_EQ (p.hostPlaying.load(), b.playing) << "block " << index;
        EXPECT_EQ (p.hostBpm.load(), (float) b.bpm) << "block " << index;
        ++index;
    }
}

// Even for negative positions, beats beyond 1e9, and a position so slightly negative that the
// phase may round to 1, the reported phase stays in [0, 1].
TEST (ProcessBlock, LoopPhaseStaysWithinZeroToOne)
{
    struct Case
    {
        double ppq;
        int numSteps; // at 1/16: numSteps / 4 beats per loop
        double expected;
    };
    // 12 steps make a 3-beat loop: beat 2.5 gives 2.5 / 3, and beat -0.5 gives fmod -0.5, then
    // -1/6 + 1 = 2.5 / 3.
    const Case cases[] = {
        { 0.0, 16, 0.0 },    { 1.0, 16, 0.25 },  { 5.0, 16, 0.25 },      { -1.0, 16, 0.75 },
        { -4.0, 16, 0.0 },   { -1e-12, 16, 1.0 }, { -7.75, 16, 0.0625 }, { 2.5, 12, 2.5 / 3.0 },
        { -0.5, 12, 2.5 / 3.0 }, { 1.0e9 + 1.0, 16, 0.25 }, { -1.0e9 - 1.0, 16, 0.75 },
    };
    HostRig rig;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        // Reconfigured per case because numSteps changes the loop length; this keeps live capture
        // on, which these checks do not depend on.
        configure (rig.p, PlayMode::sequencer, c.numSteps, 1);
        rig.head.set (120.0, true, c.ppq);
        buffer.clear();
        rig.p.processBlock (buffer, midi);
        const float phase = rig.p.loopPhase.load();
        EXPECT_GE (phase, 0.0f) << c.ppq;
        EXPECT_LE (phase, 1.0f) << c.ppq;
        EXPECT_LT (phaseDistance (phase, c.expected), 1e-6) << c.ppq;
    }
}

//============================================================================== capture

TEST (ProcessBlock, CaptureCompletesAtTheBoundaryPastNinetyPercent)
{
    // 4 steps at 1/16 and 120 BPM: a loop of 1 beat, 24000 samples; 90 % is 21600.
    struct Case
    {
        // Each case plays [start, end), then moves the host to next and plays one block there.
        const char* name;
        int64_t start, end; // host samples played in the pass
        int64_t next;       // where the host continues
        bool completes;
    };
    // "Stops at 90 %" writes exactly 21600 samples, which is not past 21600, so it does not
    // complete. The skip and jump cases continue somewhere other than the boundary that follows,
    // so their pass does not complete either.
    const Case cases[] = {
        { "stops at 90 %", 0, 21600, 24000, false },
        { "one sample past 90 %", 0, 21601, 24000, true },
        { "whole loop", 0, 24000, 24000, true },
        { "began mid-loop", 12000, 24000, 24000, true },
        { "began just before the end", 23000, 24000, 24000, true },
        { "began mid-loop, stopped short", 12000, 21600, 24000, false },
        { "pre-roll before zero", -24000, 0, 0, true },
        { "skips a loop", 0, 24000, 48000, false },
        { "jumps back a loop", 24000, 48000, 12000, false },
    };

    for (const auto& c : cases)
    {
        HostRig rig;
        configure (rig.p, PlayMode::pads, 4, 1);
        auto& p = rig.p;

        // Setting the position directly starts the pass mid-loop or in pre-roll, with no earlier
        // blocks played.
        rig.position = c.start;
        rig.runTo (c.end);
        // The highest offset written plus one. Ending at 21601 gives 21600 + 1. Starting at 12000
        // and ending at 24000 gives 23999 + 1 = 24000, even though only 12000 samples were stored.
        const int written = (int) floorMod (c.end - 1, 24000) + 1;
        ASSERT_EQ (p.capture.captureWritten, written) << c.name;
        // No boundary has been crossed inside the pass yet, since the block at end has not been
        // played.
        ASSERT_EQ (p.capture.captureGeneration, 0) << c.name;
        ASSERT_FALSE (p.loopCaptured.load()) << c.name;

        // The block at next either crosses the boundary that closes the pass or lands elsewhere
        // after a jump.
        rig.position = c.next;
        rig.block (480);

        // A completed loop waits for its analysis: nothing plays yet.
        EXPECT_FALSE (p.loopCaptured.load()) << c.name;
        EXPECT_EQ (p.capture.capturedLength, 0) << c.name;
        EXPECT_EQ (p.capture.captureGeneration, c.completes ? 1 : 0) << c.name;
        // The index of the loop the host is now in: 24000 gives 1, 12000 gives 0, 0 gives 0.
        EXPECT_EQ (p.capture.captureLastLoop, (int64_t) std::floor ((double) c.next / 24000.0)) << c.name;
        // The new pass holds the block just played, from its offset on.
        EXPECT_EQ (p.capture.captureWritten, (int) floorMod (c.next, 24000) + 480) << c.name;

        if (c.completes)
        {
            // The completed pass is handed over as pending in buffer 0, with its tempo and step
            // size, and writing moves on to buffer 1.
            EXPECT_EQ (p.capture.pending.bufferIndex, 0) << c.name;
            EXPECT_EQ (p.capture.pending.generation, 1) << c.name;
            EXPECT_EQ (p.capture.pending.length, written) << c.name;
            EXPECT_EQ (p.capture.captureWriteIndex, 1) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.pending.samplesPerBeat, 24000.0) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.pending.stepSamples, 6000.0) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.bufferIndex.load(), 0) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.length.load(), written) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.generation.load(), 1) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.numSteps.load(), 4) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.division.load(), 1) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.capturedLoop.stepSamples.load(), 6000.0) << c.name;

            const int64_t loopStart = (int64_t) std::floor ((double) c.start / 24000.0) * 24000;
            // loopStart floors start to its loop. Pre-roll from -24000 gives loopStart -24000 and
            // stored offsets 0..23999; code stays valid there because it is valid down to -30000.
            expectCaptured (p.capture.captureBuffers[0], loopStart, (int) (c.start - loopStart), written, c.name);
            // The sample that completed the loop is the first of the new pass.
            EXPECT_EQ (p.capture.captureBuffers[1].getSample (0, (int) floorMod (c.next, 24000)), code (c.next)) << c.name;
        }
        else
        {
            EXPECT_EQ (p.capture.pending.bufferIndex, -1) << c.name;
            EXPECT_EQ (p.capture.captureWriteIndex, 0) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.generation.load(), 0) << c.name;
            EXPECT_EQ (p.capture.capturedLoop.bufferIndex.load(), -1) << c.name;
        }

        // At the next boundary the completed loop plays, unchanged; the pass that ends
        // there (whole in every case) is the new pending loop. A pass that did not
        // complete never plays.
        const int64_t nextBoundary = ((int64_t) std::floor ((double) c.next / 24000.0) + 1) * 24000;
        rig.runTo (nextBoundary);
        EXPECT_FALSE (p.loopCaptured.load()) << c.name;
        // The block starting at the boundary is the one in which the pending loop becomes the
        // source.
        rig.block (480);
        EXPECT_EQ (p.loopCaptured.load(), c.completes) << c.name;
        // A completing case now has two passes closed, the first and the one ending at this
        // boundary; a non-completing case has only the latter.
        EXPECT_EQ (p.capture.captureGeneration, c.completes ? 2 : 1) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.generation.load(), c.completes ? 2 : 1) << c.name;
        if (c.completes)
        {
            EXPECT_EQ (p.capture.source.bufferIndex, 0) << c.name;
            EXPECT_EQ (p.capture.source.generation, 1) << c.name;
            EXPECT_EQ (p.capture.capturedLength, written) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.capturedSamplesPerBeat, 24000.0) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples, 6000.0) << c.name;
            EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[0]) << c.name;
            EXPECT_EQ (p.capture.liveChops.length, written) << c.name;
            EXPECT_EQ (p.capture.pending.bufferIndex, 1) << c.name;
            EXPECT_EQ (p.capture.captureWriteIndex, 2) << c.name; // neither pending nor playing
            const int64_t loopStart = (int64_t) std::floor ((double) c.start / 24000.0) * 24000;
            expectCaptured (p.capture.captureBuffers[0], loopStart, (int) (c.start - loopStart), written, c.name);
        }
        else
        {
            EXPECT_EQ (p.capture.capturedLength, 0) << c.name;
            EXPECT_EQ (p.capture.source.bufferIndex, -1) << c.name;
            EXPECT_EQ (p.capture.pending.bufferIndex, 0) << c.name;
        }
    }
}

// Across the three block sizes, three boundaries at 24000, 48000 and 72000 are crossed by 72100,
// so three passes complete, each stored at its own offsets.
TEST (ProcessBlock, EveryLoopCompletesAndHoldsItsOwnSamples)
{
    // Block sizes that do not divide the loop: every host sample must land in its own slot.
    for (int blockSize : { 480, 512, 37 })
    {
        HostRig rig;
        configure (rig.p, PlayMode::pads, 4, 1);
        rig.runTo (24000 * 3 + 100, blockSize);
        const auto& capture = rig.p.capture;
        EXPECT_EQ (capture.captureGeneration, 3) << blockSize;
        EXPECT_EQ (capture.capturedLength, 24000) << blockSize;
        // Loop 2 (samples 48000..71999) is the one just finished, waiting for its
        // analysis; loop 1 plays. The three buffers are all in use.
        ASSERT_EQ (capture.pending.generation, 3) << blockSize;
        ASSERT_EQ (capture.source.generation, 2) << blockSize;
        EXPECT_EQ (capture.pending.length, 24000) << blockSize;
        EXPECT_NE (capture.pending.bufferIndex, capture.source.bufferIndex) << blockSize;
        EXPECT_NE (capture.captureWriteIndex, capture.pending.bufferIndex) << blockSize;
        EXPECT_NE (capture.captureWriteIndex, capture.source.bufferIndex) << blockSize;
        expectCaptured (capture.captureBuffers[capture.pending.bufferIndex], 48000, 0, 24000, "third loop");
        expectCaptured (capture.captureBuffers[capture.source.bufferIndex], 24000, 0, 24000, "second loop");
    }
}

// Capacity is 8000 * 34 = 272000. Eight steps make 256000, which fits. Nine steps make 288000, and
// 272000 / 288000 is about 94 %, which completes. Ten steps make 320000, and 85 % does not
// complete.
TEST (ProcessBlock, LoopsLongerThanTheCaptureBuffer)
{
    // At 8 kHz the buffer holds 272000 samples; at 30 BPM a beat is 16000 samples and
    // each half-note step 32000. A loop up to 272000 / 0.9 samples still completes with
    // what fitted; a longer one never does.
    struct Case
    {
        int numSteps;
        bool completes;
        int capturedLength;
    };
    const Case cases[] = { { 8, true, 256000 }, { 9, true, 272000 }, { 10, false, 0 } };
    for (const auto& c : cases)
    {
        HostRig rig (8000.0, 512);
        rig.bpm = 30.0;
        // Division 4 makes each step half a note, two beats of 16000, which is the 32000 used for
        // the loop length below.
        configure (rig.p, PlayMode::pads, c.numSteps, 4);
        ASSERT_EQ (rig.p.capture.captureCapacity, 272000);
        const int64_t loop = (int64_t) c.numSteps * 32000;
        rig.runTo (loop, 512);
        // Writing stops at capacity, so longer loops record only what fits.
        EXPECT_EQ (rig.p.capture.captureWritten, std::min<int> ((int) loop, 272000)) << c.numSteps;
        rig.runTo (loop + 512, 512);
        EXPECT_FALSE (rig.p.loopCaptured.load()) << c.numSteps;
        EXPECT_EQ (rig.p.capture.pending.bufferIndex >= 0, c.completes) << c.numSteps;
        EXPECT_EQ (rig.p.capture.pending.length, c.capturedLength) << c.numSteps;
        EXPECT_EQ (rig.p.capture.captureWritten, 512) << c.numSteps; // a new pass either way
        // From the next boundary on, what fitted plays.
        rig.runTo (2 * loop + 512, 512);
        EXPECT_EQ (rig.p.loopCaptured.load(), c.completes) << c.numSteps;
        EXPECT_EQ (rig.p.capture.capturedLength, c.capturedLength) << c.numSteps;
    }
}

// After 26400 samples in a 1-beat loop, the pattern changes to a 2-beat loop; the loop completed
// at 24000 must survive the change.
TEST (ProcessBlock, PatternChangeRestartsCaptureAndKeepsTheFinishedLoop)
{
    struct Case
    {
        const char* name;
        int numSteps, division;
        double loopBeats, stepSamples;
    };
    const Case cases[] = {
        { "8 steps", 8, 1, 2.0, 6000.0 },
        { "1/8 grid", 4, 2, 2.0, 12000.0 },
    };
    for (const auto& c : cases)
    {
        HostRig rig;
        auto& p = rig.p;
        configure (p, PlayMode::pads, 4, 1);
        rig.runTo (24000 + 2400);
        ASSERT_EQ (p.capture.captureGeneration, 1) << c.name;
        ASSERT_EQ (p.capture.captureWritten, 2400) << c.name;
        ASSERT_FALSE (p.loopCaptured.load()) << c.name; // completed, analysed, not yet playing

        // Both cases double the loop, either by doubling the step count or by doubling the step
        // length, so the new loop is 48000 samples.
        p.applyEdit ([&] (pl::Model& m) { m.numSteps = c.numSteps; m.division = c.division; }, false);
        rig.block (480);

        // A new pass from the current position in the 2-beat loop, not a continuation.
        EXPECT_DOUBLE_EQ (p.capture.captureLoopBeats, c.loopBeats) << c.name;
        EXPECT_EQ (p.capture.captureLastLoop, 0) << c.name;
        // Position 26400 falls in loop 0 of the 48000-sample grid, so writing continues at offset
        // 26400 and reaches 26880 after one block.
        EXPECT_EQ (p.capture.captureWritten, 26400 + 480) << c.name;
        // The restart is a boundary: the loop finished before, analysed, plays from it
        // and stays the source.
        EXPECT_TRUE (p.loopCaptured.load()) << c.name;
        EXPECT_EQ (p.capture.pending.bufferIndex, -1) << c.name;
        EXPECT_EQ (p.capture.captureGeneration, 1) << c.name;
        EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[0]) << c.name;
        EXPECT_EQ (p.capture.liveChops.length, 24000) << c.name;
        EXPECT_EQ (p.capture.liveChops.numChops, c.numSteps) << c.name;
        expectCaptured (p.capture.captureBuffers[0], 0, 0, 24000, c.name);

        // No boundary until beat 2, where the new pass is complete.
        rig.runTo (48000);
        // The old 24000 boundary no longer applies; the next one is at 48000.
        EXPECT_EQ (p.capture.captureGeneration, 1) << c.name;
        rig.block (480);
        EXPECT_EQ (p.capture.captureGeneration, 2) << c.name;
        // The highest offset reached is 47999, so the length is 48000, even though offsets below
        // 26400 came from before the change.
        EXPECT_EQ (p.capture.pending.length, 48000) << c.name;
        EXPECT_DOUBLE_EQ (p.capture.pending.stepSamples, c.stepSamples) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.numSteps.load(), c.numSteps) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.division.load(), c.division) << c.name;
        EXPECT_EQ (p.capture.capturedLength, 24000) << c.name; // the old loop plays on ...

        // ... until the next boundary of the new pattern.
        rig.runTo (96000);
        EXPECT_EQ (p.capture.capturedLength, 24000) << c.name;
        rig.block (480);
        ASSERT_EQ (p.capture.source.generation, 2) << c.name;
        EXPECT_EQ (p.capture.capturedLength, 48000) << c.name;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples, c.stepSamples) << c.name;
        EXPECT_EQ (p.capture.liveChops.length, 48000) << c.name;
        // It holds what the host played from the change on, at offsets of the 2-beat loop.
        const auto& played = p.capture.captureBuffers[p.capture.source.bufferIndex];
        int mismatches = 0;
        // The check starts at 26400 because that is where the pass after the change began writing.
        for (int o = 26400; o < 48000; ++o)
            mismatches += played.getSample (0, o) != code (o) ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

TEST (ProcessBlock, FreezeHoldsThePassAndResumesIt)
{
    // Action kinds: play up to a position, freeze, thaw, jump the host, or switch to eight steps.
    enum Kind { runTo, freeze, thaw, jumpTo, eightSteps };
    struct Action
    {
        Kind kind;
        int64_t value = 0;
        // -1 means the value is not checked after that action.
        int expectedGeneration = -1; // checked after the action when >= 0
        int expectedWritten = -1;
    };
    struct Case
    {
        const char* name;
        std::vector<Action> actions;
        int expectedLength;
        int64_t loopStart; // host position of offset 0 for the parts kept from the first loop
        int firstFrom, firstTo;
        int64_t secondLoopStart;
        int secondFrom, secondTo;
    };
    // Take "frozen across a boundary": 0..12000 is written, freezing holds written at 12000 across
    // 24000, and thawing at 30000 writes from offset 6000 of the loop at 24000. Offsets 0..6000
    // keep loop 0 and 6000..24000 hold the later loop, and completion comes at 48000.
    const Case cases[] = {
        { "frozen and thawed in the same loop",
          { { runTo, 12000 }, { freeze }, { runTo, 18000, 0, 12000 }, { thaw }, { runTo, 24000, 0, 24000 },
            { runTo, 24480, 1 } },
          24000, 0, 0, 12000, 0, 18000, 24000 },
        { "frozen across a boundary",
          { { runTo, 12000 }, { freeze }, { runTo, 30000, 0, 12000 }, { thaw }, { runTo, 48000, 0, 24000 },
            { runTo, 48480, 1 } },
          24000, 0, 0, 6000, 24000, 6000, 24000 },
        { "frozen across two boundaries",
          { { runTo, 12000 }, { freeze }, { runTo, 60000, 0, 12000 }, { thaw }, { runTo, 72000, 0, 24000 },
            { runTo, 72480, 1 } },
          24000, 0, 0, 12000, 48000, 12000, 24000 },
        { "earlier highest offset completes a jump",
          { { runTo, 23520 }, { freeze }, { runTo, 24480, 0, 23520 }, { thaw }, { runTo, 25440, 0, 23520 },
            { jumpTo, 48000 }, { runTo, 48480, 1 } },
          23520, 0, 0, 23520, 24000, 480, 1440 },
        { "pattern change while frozen restarts",
          { { runTo, 12000 }, { freeze }, { eightSteps }, { runTo, 12480, 0, 0 }, { runTo, 30000, 0, 0 }, { thaw },
            { runTo, 48000, 0, 48000 }, { runTo, 48480, 1 } },
          48000, 0, 0, 12000, 0, 30000, 48000 },
    };

    for (const auto& c : cases)
    {
        HostRig rig;
        auto& p = rig.p;
        configure (p, PlayMode::pads, 4, 1);
        int step = 0;
        for (const auto& a : c.actions)
        {
            switch (a.kind)
            {
                case runTo: rig.runTo (a.value); break;
                case freeze: p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false); break;
                case thaw: p.applyEdit ([] (pl::Model& m) { m.freeze = false; }, false); break;
                case jumpTo: rig.position = a.value; break;
                case eightSteps: p.applyEdit ([] (pl::Model& m) { m.numSteps = 8; }, false); break;
            }
            // Checks after each action catch a written or generation value that drifts before the
            // final state.
            if (a.expectedGeneration >= 0)
                EXPECT_EQ (p.capture.captureGeneration, a.expectedGeneration) << c.name << ", action " << step;
            if (a.expectedWritten >= 0)
                EXPECT_EQ (p.capture.captureWritten, a.expectedWritten) << c.name << ", action " << step;
            ++step;
        }
        ASSERT_EQ (p.capture.captureGeneration, 1) << c.name;
        EXPECT_EQ (p.capture.pending.bufferIndex, 0) << c.name;
        EXPECT_EQ (p.capture.pending.length, c.expectedLength) << c.name;
        EXPECT_FALSE (p.loopCaptured.load()) << c.name;

        // Offsets stored before the freeze come from the first loop, those after the thaw
        // from the loop the host was in then; frozen stretches stored nothing.
        const auto& b = p.capture.captureBuffers[0];
        int mismatches = 0;
        for (int o = 0; o < 24000; ++o)
        {
            float expected = 0.0f;
            // The later range is checked first because offsets written after the thaw overwrite
            // those from before the freeze where the two overlap.
            if (o >= c.secondFrom && o < c.secondTo)
                expected = code (c.secondLoopStart + o);
            else if (o >= c.firstFrom && o < c.firstTo)
                expected = code (c.loopStart + o);
            if (b.getSample (0, o) != expected && ++mismatches <= 3)
                ADD_FAILURE() << c.name << ": offset " << o << " holds " << b.getSample (0, o) << ", expected " << expected;
        }
        EXPECT_EQ (mismatches, 0) << c.name;

        // That loop plays from the next boundary on.
        rig.run ((int64_t) std::llround (p.capture.captureLoopBeats * samplesPerBeat120));
        EXPECT_TRUE (p.loopCaptured.load()) << c.name;
        EXPECT_EQ (p.capture.source.bufferIndex, 0) << c.name;
        EXPECT_EQ (p.capture.capturedLength, c.expectedLength) << c.name;
    }
}

// Freezing keeps new passes out, not the loop completed before it: that one still
// takes over at the next boundary (with its analysis), and then stays.
TEST (ProcessBlock, ALoopCompletedBeforeAFreezePlaysAndStays)
{
    // Loop 1 completes at 24000 and is pending when the freeze begins; it becomes the source at
    // 48000, and the boundaries at 72000 and 96000 bring nothing new.
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.runTo (24000 + 480);
    ASSERT_EQ (p.capture.pending.generation, 1);
    p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);

    rig.runTo (48000 + 480);
    EXPECT_TRUE (p.loopCaptured.load());
    EXPECT_EQ (p.capture.source.generation, 1);
    EXPECT_EQ (p.capture.pending.bufferIndex, -1);
    EXPECT_EQ (p.capture.captureGeneration, 1);

    rig.runTo (96000 + 480);
    ASSERT_EQ (p.capture.source.generation, 1);
    EXPECT_EQ (p.capture.captureGeneration, 1);
    expectCaptured (p.capture.captureBuffers[p.capture.source.bufferIndex], 0, 0, 24000, "frozen source");
}

// In real time a boundary never waits: a completed loop whose analysis has not come
// stays pending while the loop before plays on; a newer completed loop takes its place;
// an analysis that comes late still brings its loop in, at the first boundary after it.
TEST (ProcessBlock, ALoopWhoseAnalysisIsLateWaitsAndANewerOneReplacesIt)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.runTo (24000 + 480); // loop 1 completes, analysed at once
    rig.answerEachBlock = false;

    rig.runTo (48000 + 480);
    ASSERT_EQ (p.capture.source.generation, 1);
    ASSERT_EQ (p.capture.pending.generation, 2); // not analysed

    // Loop 2 was never analysed: at the boundary loop 1 plays on and loop 3 replaces it.
    rig.runTo (72000 + 480);
    // At 72000 the unanalysed loop 2 is dropped in favour of loop 3, which ended there; the source
    // is still loop 1.
    ASSERT_EQ (p.capture.source.generation, 1);
    ASSERT_EQ (p.capture.pending.generation, 3);
    EXPECT_EQ (p.capture.capturedLoop.generation.load(), 3);
    EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[p.capture.source.bufferIndex]);
    expectCaptured (p.capture.captureBuffers[p.capture.source.bufferIndex], 0, 0, 24000, "loop 1 plays on");
    expectCaptured (p.capture.captureBuffers[p.capture.pending.bufferIndex], 48000, 0, 24000, "loop 3 waits");

    // Frozen, nothing newer completes: loop 3 waits across a boundary for its analysis ...
    p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);
    // The freeze stops new passes, so at 96000 nothing replaces loop 3, which keeps waiting.
    rig.runTo (96000 + 480);
    EXPECT_EQ (p.capture.source.generation, 1);
    EXPECT_EQ (p.capture.pending.generation, 3);

    // ... which comes in the middle of a loop; the loop plays from the next boundary.
    rig.runTo (108000);
    // The answer comes at 108000, in the middle of the loop from 96000 to 120000, so the swap
    // happens at 120000 and not before.
    rig.analysis.answer();
    rig.runTo (120000);
    EXPECT_EQ (p.capture.source.generation, 1);
    rig.block (480);
    ASSERT_EQ (p.capture.source.generation, 3);
    EXPECT_EQ (p.capture.pending.bufferIndex, -1);
    EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[p.capture.source.bufferIndex]);
    expectCaptured (p.capture.captureBuffers[p.capture.source.bufferIndex], 48000, 0, 24000, "loop 3 plays");
}

// Mix 0 makes the output pure dry signal, so the output shows what the processor did with the
// input channels.
TEST (ProcessBlock, MonoInputFillsBothChannelsAndNoInputCapturesNothing)
{
    using Set = juce::AudioChannelSet;
    for (bool mono : { true, false })
    {
        PlimoProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono ? Set::mono() : Set::disabled());
        layout.outputBuses.add (Set::stereo());
        ASSERT_TRUE (p.setBusesLayout (layout));
        ASSERT_EQ (p.getTotalNumInputChannels(), mono ? 1 : 0);

        FakePlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (rate48k, 512);
        ScriptedAnalysis analysis (p); // as in HostRig
        configure (p, PlayMode::pads, 4, 1);
        setParam (p, "mix", 0.0f);

        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        bool rightFollowsLeft = true, silent = true;
        // 102 blocks from 0 to 48480 cross the boundaries at 24000 and 48000, giving two captured
        // generations.
        for (int64_t pos = 0; pos < 24000 * 2 + 480; pos += 480)
        {
            head.set (120.0, true, (double) pos / samplesPerBeat120);
            for (int i = 0; i < 480; ++i)
            {
                buffer.setSample (0, i, code (pos + i));
                // Channel 1 gets a constant that is not the code; with a mono input the processor
                // must ignore it and copy the left channel.
                buffer.setSample (1, i, 0.9f); // whatever a host leaves in an unused channel
            }
            // A note in the final block, which with no input checks that the pads stay silent;
            // with mono input, a loop is captured by then.
            if (pos == 24000 * 2)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            p.processBlock (buffer, midi);
            analysis.answer();
            for (int i = 0; i < 480; ++i)
            {
                rightFollowsLeft = rightFollowsLeft && buffer.getSample (1, i) == buffer.getSample (0, i);
                silent = silent && buffer.getSample (0, i) == 0.0f && buffer.getSample (1, i) == 0.0f;
            }
        }

        if (mono)
        {
            EXPECT_TRUE (rightFollowsLeft);
            EXPECT_EQ (p.capture.captureGeneration, 2);
            // Loop 1 is the one just finished, loop 0 the one that plays.
            ASSERT_EQ (p.capture.pending.generation, 2);
            ASSERT_EQ (p.capture.source.generation, 1);
            EXPECT_TRUE (p.loopCaptured.load());
            // The pending loop stored samples 24000..47999 and the source stored 0..23999, with
            // both channels holding the left input code.
            const std::pair<int, int> loops[] = { { p.capture.pending.bufferIndex, 24000 },
                                                  { p.capture.source.bufferIndex, 0 } };
            for (auto [index, loopStart] : loops)
            {
                const auto& finished = p.capture.captureBuffers[index];
                int mismatches = 0;
                for (int o = 0; o < 24000; ++o)
                    if (finished.getSample (0, o) != code (loopStart + o)
                        || finished.getSample (1, o) != code (loopStart + o))
                        ++mismatches;
                EXPECT_EQ (mismatches, 0) << "loop from " << loopStart;
            }
        }
        else
        {
            // With no input, the 0.9 left in channel 1 and the code in channel 0 must not reach
            // the output, and nothing is captured.
            EXPECT_TRUE (silent);
            EXPECT_EQ (p.capture.captureWritten, 0);
            EXPECT_EQ (p.capture.captureGeneration, 0);
            EXPECT_FALSE (p.loopCaptured.load());
            EXPECT_EQ (p.capture.liveChops.buffer, nullptr);
            for (auto& v : p.pads.padVoices)
                EXPECT_FALSE (v.active); // live mode without input has no source
        }
    }
}

// After 52800 samples, loop 1 plays and loop 2 is pending; preparation clears both, along with the
// buffers.
TEST (ProcessBlock, PrepareClearsTheCapturedLoop)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.runTo (48000 + 4800);
    ASSERT_TRUE (p.loopCaptured.load());
    ASSERT_GE (p.capture.pending.bufferIndex, 0);
    const double clock = p.beatClock;

    rig.prepare (rate48k, 512);
    EXPECT_FALSE (p.loopCaptured.load());
    EXPECT_EQ (p.capture.captureWriteIndex, 0);
    EXPECT_EQ (p.capture.captureWritten, 0);
    EXPECT_EQ (p.capture.capturedLength, 0);
    EXPECT_EQ (p.capture.source.bufferIndex, -1);
    EXPECT_EQ (p.capture.pending.bufferIndex, -1); // the loop waiting to play is gone too
    EXPECT_EQ (p.capture.capturedLoop.bufferIndex.load(), -1);
    EXPECT_EQ (p.capture.captureLastLoop, LoopCapture::noLoop);
    // The first 24000 samples of every channel in every buffer must be zero.
    for (const auto& b : p.capture.captureBuffers)
        EXPECT_EQ (b.getMagnitude (0, 24000), 0.0f);
    // Kept across preparation.
    EXPECT_EQ (p.capture.captureGeneration, 2);
    EXPECT_DOUBLE_EQ (p.capture.captureLoopBeats, 1.0);
    EXPECT_DOUBLE_EQ (p.beatClock, clock);

    // Without a captured loop the pads have no source.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Beat 1.5 is mid-loop, so no boundary brings anything in during this block.
    rig.head.set (120.0, true, 1.5);
    p.processBlock (buffer, midi);
    for (auto& v : p.pads.padVoices)
        EXPECT_FALSE (v.active);
}

// Changing the bus layout to no input leaves loopCaptured set, but pads and auditions must stop
// treating the captured loop as playable.
TEST (ProcessBlock, ACapturedLoopIsNoSourceOnceTheInputIsGone)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.runTo (48000 + 480);
    ASSERT_TRUE (p.loopCaptured.load());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    ASSERT_EQ (p.getTotalNumInputChannels(), 0);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // A pending audition of pad 1; the processor resets it to -1 when there is no source.
    p.padAuditionRequest.store (1);
    rig.head.set (120.0, true, 1.5);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.loopCaptured.load());
    EXPECT_EQ (p.padAuditionRequest.load(), -1); // dropped
    for (auto& v : p.pads.padVoices)
        EXPECT_FALSE (v.active);
}

TEST (ProcessBlock, LiveChopsFollowTheStepGrid)
{
    struct Case
    {
        double sampleRate, bpm;
        int numSteps, division;
    };
    // 44100 * 60 / 130 = 20353.8 samples per beat, and a quarter of that is 5088.46. 48000 * 60 /
    // 97 = 29690.7, and half of that is 14845.36.
    const Case cases[] = {
        { 48000.0, 120.0, 4, 1 },  // 6000 samples per step
        { 44100.0, 130.0, 16, 1 }, // 5088.46...
        { 48000.0, 97.0, 8, 2 },   // 14845.36...
        { 48000.0, 175.0, 4, 6 },  // transients requested but none for this loop: the 1/16 grid
    };
    for (const auto& c : cases)
    {
        HostRig rig (c.sampleRate);
        auto& p = rig.p;
        rig.bpm = c.bpm;
        configure (p, PlayMode::pads, c.numSteps, c.division);

        // Before any loop is captured the grid has no width: every chop is the 64-sample minimum.
        rig.block (512);
        // Before capture, all 16 chops are checked, not only numSteps of them.
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (p.capture.liveChops.starts[i], 0);
            EXPECT_EQ (p.capture.liveChops.lengths[i], 64);
        }

        ASSERT_TRUE (rig.runUntilCaptured (400000)) << c.bpm;
        const double spb = c.sampleRate * 60.0 / c.bpm;
        // The expected step is the division's beat fraction from divisionBeats times the samples
        // per beat.
        const double step = divisionBeats[c.division] * spb;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples, step);
        // The first loop plays from its own buffer, which the next passes leave alone.
        EXPECT_EQ (p.capture.source.bufferIndex, 0);
        EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[0]);
        EXPECT_NE (p.capture.captureWriteIndex, 0);
        EXPECT_NE (p.capture.pending.bufferIndex, 0);
        EXPECT_EQ (p.capture.liveChops.length, p.capture.capturedLength);
        EXPECT_NEAR (p.capture.capturedLength, c.numSteps * step, 1.0);
        EXPECT_EQ (p.capture.liveChops.numChops, c.numSteps);
        EXPECT_EQ (p.capture.liveChops.sampleRate, c.sampleRate);
        for (int i = 0; i < 16; ++i)
        {
            // Starts and lengths are truncated, not rounded. For example, at 5088.46 samples per
            // step, chop 3 starts at (int) 15265.38 = 15265 and every length is 5088.
            EXPECT_EQ (p.capture.liveChops.starts[i], (int) (i * step)) << c.bpm << " chop " << i;
            EXPECT_EQ (p.capture.liveChops.lengths[i], (int) step) << c.bpm << " chop " << i;
        }
    }
}

// Each loop's analysis scripts the same starts but tunings unique to its generation, so the
// tunings show which loop's analysis the chops took.
TEST (ProcessBlock, LiveChopsUseTransientsOfTheCurrentLoopOnly)
{
    // The playing loop is cut and tuned by its own analysis, taken when it became the
    // source: transients found in another loop, older or newer, never cut it.
    const int starts[16] = { 0, 5000, 5100, 15000, 23900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20000 };
    // chop * 0.25 - generation: chop 2 of loop 1 is -0.5, and of loop 2 is -1.5.
    auto tuningOf = [] (int generation, int chop) { return 0.25f * (float) chop - (float) generation; };
    struct Case
    {
        const char* name;
        bool firstHasTransients, secondHasTransients; // what the analysis finds in loops 1 and 2
        int playing;                                  // the loop that plays when the chops are checked
        int division;                                 // the grid then
        bool expectTransients;
    };
    // Only the first case, with the loop's own transients and division 6, expects transient cuts;
    // the last case has transients but a grid division, so the grid wins.
    const Case cases[] = {
        { "its own transients", true, false, 1, 6, true },
        { "only the loop before had transients", true, false, 2, 6, false },
        { "none found", false, false, 1, 6, false },
        { "the newer loop waiting to play has transients", false, true, 1, 6, false },
        { "grid division", true, false, 1, 1, false },
    };
    for (const auto& c : cases)
    {
        HostRig rig;
        auto& p = rig.p;
        configure (p, PlayMode::pads, 4, 6); // 1/16 steps, chops at transients
        auto script = [&] (bool transients, int generation)
        {
            rig.analysis.atTransients = transients;
            for (int i = 0; i < 16; ++i)
            {
                rig.analysis.starts[i] = starts[i];
                rig.analysis.tuning[i] = tuningOf (generation, i);
            }
        };
        script (c.firstHasTransients, 1);
        rig.runTo (24000 + 480); // loop 1 completes and is analysed
        script (c.secondHasTransients, 2);
        rig.runTo (48000 + 480); // loop 1 plays; loop 2 completes and is analysed
        // Running to 72480 makes loop 2 the source, which has no transients of its own.
        if (c.playing == 2)
            rig.runTo (72000 + 480);
        ASSERT_EQ (p.capture.source.generation, c.playing) << c.name;
        ASSERT_EQ (p.capture.capturedLength, 24000) << c.name;

        // The division edit plus one block makes the processor rebuild the chops for the current
        // source.
        p.applyEdit ([&] (pl::Model& m) { m.division = c.division; }, false);
        rig.block (256);
        for (int i = 0; i < 16; ++i)
        {
            if (c.expectTransients)
            {
                // Each chop runs to the next start (the loop end after the last step), at least 256 samples.
                const int next = i + 1 < 4 ? starts[i + 1] : 24000;
                EXPECT_EQ (p.capture.liveChops.starts[i], starts[i]) << c.name << " chop " << i;
                EXPECT_EQ (p.capture.liveChops.lengths[i], std::max (256, next - starts[i])) << c.name << " chop " << i;
            }
            else
            {
                EXPECT_EQ (p.capture.liveChops.starts[i], i * 6000) << c.name << " chop " << i;
                EXPECT_EQ (p.capture.liveChops.lengths[i], 6000) << c.name << " chop " << i;
            }
            EXPECT_EQ (p.capture.liveChops.tuning[i], tuningOf (c.playing, i)) << c.name << " chop " << i;
        }

        if (c.division != 6)
        {
            // Back at transients, the loop's own starts cut it again: the concrete
            // lengths, spelled out.
            p.applyEdit ([] (pl::Model& m) { m.division = 6; }, false);
            rig.block (256);
            // 5000 - 0; 5100 - 5000 = 100, raised to 256; 15000 - 5100; 24000 - 15000; and 24000 -
            // 23900 = 100, raised to 256.
            const int expectedLengths[5] = { 5000, 256, 9900, 9000, 256 };
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (p.capture.liveChops.lengths[i], expectedLengths[i]) << c.name << " chop " << i;
        }
    }
}

//============================================================================== source, mode, ramps

TEST (ProcessBlock, WithoutSourceStepModePassesInputAndPadsModeMutesTheWetPath)
{
    // Without a source, step mode sends the input down the wet path, so any mix gives input *
    // gain, while pads mode sends silence, leaving (1 - mix) * input * gain.
    struct Case
    {
        const char* name;
        PlayMode mode;
        float mix, salidaDb;
    };
    const Case cases[] = {
        { "step, mix 1", PlayMode::sequencer, 1.0f, 0.0f },
        { "step, mix 0.4, +6 dB", PlayMode::sequencer, 0.4f, 6.0f },
        { "pads, mix 1", PlayMode::pads, 1.0f, 0.0f },
        { "pads, mix 0.25, -12 dB", PlayMode::pads, 0.25f, -12.0f },
    };
    for (const auto& c : cases)
    {
        PlimoProcessor q;
        q.prepareToPlay (rate48k, 512);
        configure (q, c.mode, 16, 1, false); // no file: no source
        setParam (q, "espacio", 0.0f);
        setParam (q, "mix", c.mix);
        setParam (q, "salida", c.salidaDb);
        const double mix = rawParam (q, "mix");
        // salida is in decibels, so +6 gives a gain of about 2.0 and -12 gives about 0.251.
        const double gain = std::pow (10.0, rawParam (q, "salida") / 20.0);

        // Both ramps start from 0 after construction and reach their targets after
        // 30 ms = 1440 samples.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double worst = 0.0;
        int worstSample = -1;
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                // The left input varies with the sample index modulo 97, so a time offset between
                // expected and actual samples shows as an error; the right input is constant.
                buffer.setSample (0, i, 0.3f + 0.0001f * (float) ((block * 512 + i) % 97));
                buffer.setSample (1, i, -0.2f);
            }
            const juce::AudioBuffer<float> input (buffer);
            q.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
            {
                const int n = block * 512 + i;
                // Both ramps rise linearly from 0 to 1 over 1440 samples, reaching 1 at sample
                // 1439. At sample 719 the ramp is 720 / 1440 = 0.5.
                const double ramp = std::min (1.0, (n + 1) / 1440.0);
                const double m = mix * ramp, g = gain * ramp;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const double x = input.getSample (ch, i);
                    const double wet = c.mode == PlayMode::sequencer ? x : 0.0;
                    const double expected = ((1.0 - m) * x + m * wet) * g;
                    const double error = std::abs (buffer.getSample (ch, i) - expected);
                    if (error > worst)
                        worst = error, worstSample = n;
                }
            }
            // No source means no step is playing, and the processor publishes -1.
            EXPECT_EQ (q.currentStep.load(), -1) << c.name;
        }
        EXPECT_LT (worst, 2e-5) << c.name << ", worst at sample " << worstSample;
    }
}

// After one block the ramps are 512 / 1440 of the way; preparing again must put them straight at
// the target, so the first sample already carries the full gain, about 0.501 for -6 dB.
TEST (ProcessBlock, SecondPrepareJumpsTheRampsToTheirTargets)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    configure (p, PlayMode::sequencer, 16, 1, false);
    setParam (p, "espacio", 0.0f);
    setParam (p, "salida", -6.0f);
    testing_support::processBlocks (p, 1, 512); // ramps head for their targets
    p.prepareToPlay (rate48k, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    const float g = juce::Decibels::decibelsToGain (rawParam (p, "salida"));
    EXPECT_NEAR (buffer.getSample (0, 0), 0.5f * g, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 511), 0.5f * g, 1e-6f);
}

TEST (ProcessBlock, WithoutSourceMidiAndAuditionsAreDropped)
{
    struct Case
    {
        PlayMode mode;
        int expectedRequestAfter;
    };
    // Pads mode clears the audition request without a source; step mode leaves it at 5.
    const Case cases[] = { { PlayMode::pads, -1 }, { PlayMode::sequencer, 5 } };
    for (const auto& c : cases)
    {
        PlimoProcessor p;
        p.prepareToPlay (rate48k, 512);
        configure (p, c.mode, 16, 1, false);
        p.padMeters[3].store (0.5f);
        p.padAuditionRequest.store (5);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 10);
        p.processBlock (buffer, midi);

        // The MIDI buffer is cleared in both modes, so no note is passed on to the host.
        EXPECT_TRUE (midi.isEmpty()) << c.mode;
        EXPECT_EQ (p.padAuditionRequest.load(), c.expectedRequestAfter) << c.mode;
        EXPECT_FLOAT_EQ (p.padMeters[3].load(), 0.5f) << c.mode; // no decay without a source
        EXPECT_EQ (p.lastPad.load(), -1) << c.mode;
        for (auto& v : p.pads.padVoices)
            EXPECT_FALSE (v.active) << c.mode;
    }
}

//============================================================================== reverb

TEST (ProcessBlock, ReverbMatchesAJuceReverbWithItsRoomSettings)
{
    // At espacio 0.5 the reference gets roomSize 0.725, wetLevel 0.1 and dryLevel 0.425.
    for (float espacio : { 0.15f, 0.5f, 1.0f })
    {
        PlimoProcessor p;
        p.prepareToPlay (rate48k, 512);
        // Mix 1 with no source makes the input itself the wet signal, so the reverb is the only
        // processing left to compare.
        configure (p, PlayMode::sequencer, 16, 1, false); // no source: the input is the wet signal
        setParam (p, "mix", 1.0f);
        setParam (p, "salida", 0.0f);
        setParam (p, "espacio", 0.0f);
        // Three blocks are 1536 samples, past the 1440-sample ramps; espacio 0 is expected not to
        // touch the reverb state.
        testing_support::processBlocks (p, 3, 512); // past the 30 ms ramps, reverb untouched

        setParam (p, "espacio", espacio);
        const float e = rawParam (p, "espacio");
        juce::Reverb reference;
        reference.setSampleRate (rate48k);
        reference.reset();
        juce::Reverb::Parameters rp;
        rp.roomSize = 0.55f + 0.35f * e;
        rp.damping = 0.45f;
        rp.wetLevel = 0.2f * e;
        rp.dryLevel = (1.0f - 0.3f * e) * 0.5f;
        rp.width = 1.0f;
        rp.freezeMode = 0.0f;

        juce::Random random (42);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float worst = 0.0f, level = 0.0f;
        // Four blocks of noise and then eight silent blocks, so the comparison covers the tail
        // after the input stops as well.
        for (int block = 0; block < 12; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, block < 4 ? random.nextFloat() - 0.5f : 0.0f); // then the tail
            juce::AudioBuffer<float> expected (buffer);
            // The parameters are set again before each block, the same values every time.
            reference.setParameters (rp);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));
                    level = std::max (level, std::abs (expected.getSample (ch, i)));
                }
        }
        EXPECT_LT (worst, 1e-5f) << espacio;
        EXPECT_GT (level, 0.01f) << espacio;
    }
}

// At exactly 0.001 the reverb is bypassed and the input passes unchanged; its state must be kept,
// so the reference (left untouched here) and the processor resume from the same tail.
TEST (ProcessBlock, ReverbIsOffAtOneThousandthAndResumesItsState)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    configure (p, PlayMode::sequencer, 16, 1, false);
    setParam (p, "mix", 1.0f);
    setParam (p, "espacio", 0.0f);
    testing_support::processBlocks (p, 3, 512);

    juce::Reverb reference;
    reference.setSampleRate (rate48k);
    reference.reset();
    auto referenceParameters = [] (float e) {
        juce::Reverb::Parameters rp;
        rp.roomSize = 0.55f + 0.35f * e;
        rp.damping = 0.45f;
        rp.wetLevel = 0.2f * e;
        rp.dryLevel = (1.0f - 0.3f * e) * 0.5f;
        rp.width = 1.0f;
        return rp;
    };

    // On, off at exactly 0.001 (input passes unchanged, the tail is kept), on again.
    const float settings[] = { 0.6f, 0.6f, 0.001f, 0.001f, 0.6f, 0.6f };
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (float e : settings)
    {
        setParam (p, "espacio", e);
        const float raw = rawParam (p, "espacio");
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::AudioBuffer<float> expected (buffer);
        // The same threshold as the processor is expected to use: only values strictly above 0.001
        // run the reference.
        if (raw > 0.001f)
        {
            reference.setParameters (referenceParameters (raw));
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);
        }
        p.processBlock (buffer, midi);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));
        EXPECT_LT (worst, 1e-5f) << "espacio " << raw;
    }
}

//============================================================================== bad host input

TEST (ProcessBlock, UnpreparedOrOversizedBlocksLeaveAsTheyCame)
{
    // The blocks cannot be processed: one is larger than the prepared size, and one comes before
    // any preparation. They must come back unchanged, with MIDI dropped and no state touched.
    struct Case
    {
        const char* name;
        bool prepare;
        int blockSize;
        bool monoInput; // the unused second channel is still cleared
    };
    const Case cases[] = {
        { "block above the prepared size", true, 513, false },
        { "never prepared", false, 256, false },
        { "mono input, block above the prepared size", true, 4096, true },
    };
    for (const auto& c : cases)
    {
        PlimoProcessor p;
        if (c.monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (p.setBusesLayout (layout));
        }
        FakePlayHead head;
        // The host reports 90 BPM, playing at beat 7, and the processor must not take any of it;
        // hostBpm stays 120 and the clock stays 0.
        head.set (90.0, true, 7.0);
        p.setPlayHead (&head);
        if (c.prepare)
            p.prepareToPlay (rate48k, 512);

        juce::AudioBuffer<float> buffer (2, c.blockSize);
        for (int i = 0; i < c.blockSize; ++i)
            buffer.setSample (0, i, code (i)), buffer.setSample (1, i, -code (i));
        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        p.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty()) << c.name;
        bool same = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                same = same && buffer.getSample (ch, i) == (c.monoInput && ch == 1 ? 0.0f : input.getSample (ch, i));
        EXPECT_TRUE (same) << c.name;
        EXPECT_EQ (p.hostBpm.load(), 120.0f) << c.name;
        EXPECT_FALSE (p.hostPlaying.load()) << c.name;
        EXPECT_EQ (p.beatClock, 0.0) << c.name;
        EXPECT_EQ (p.currentStep.load(), -1) << c.name;
        EXPECT_EQ (p.capture.captureWritten, 0) << c.name;
    }
}

// The play head is never set, so the free clock runs at 120 BPM from beat 0 and a loop completes
// every 24000 samples.
TEST (ProcessBlock, BlockSizesFromOneTo4096)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 4096);
    ScriptedAnalysis analysis (p); // as in HostRig
    configure (p, PlayMode::pads, 4, 1); // free clock at 120 BPM: a loop every 24000 samples
    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (2, 4096);
    int64_t total = 0;
    int blocks = 0;
    bool finite = true;
    // At least five loops are played, and the test stops between offsets 6000 and 18000 of a loop,
    // away from a boundary, so total / 24000 is the exact count of completed passes.
    while (total < 24000 * 5 || (total % 24000) < 6000 || (total % 24000) > 18000)
    {
        // Every 7th block is 1 sample, every other 11th block is 4096, and the rest are random
        // sizes from 1 to 4096.
        const int n = blocks % 7 == 0 ? 1 : (blocks % 11 == 0 ? 4096 : 1 + random.nextInt (4096));
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.5f * std::sin (0.01f * (float) (total + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        juce::MidiBuffer midi;
        // A note every 5th block, at mid-block, so pad voices start at odd offsets.
        if (blocks % 5 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blocks % 4, (juce::uint8) 90), n / 2);
        p.processBlock (buffer, midi);
        analysis.answer();
        finite = finite && testing_support::allFinite (buffer);
        total += n;
        ++blocks;
    }
    EXPECT_TRUE (finite);
    EXPECT_NEAR (p.beatClock, (double) total / samplesPerBeat120, 1e-6);
    EXPECT_EQ (p.capture.captureGeneration, (int) (total / 24000));
    EXPECT_EQ (p.capture.capturedLength, 24000);
}

TEST (ProcessBlock, SampleRateChangeBetweenPreparations)
{
    struct Stage
    {
        double sampleRate;
        int blockSize;
    };
    // Each stage prepares at a new rate and block size.
    const Stage stages[] = { { 48000.0, 512 }, { 96000.0, 1024 }, { 44100.0, 256 } };
    HostRig rig;
    configure (rig.p, PlayMode::pads, 4, 1);
    auto& p = rig.p;
    int generation = 0;
    for (const auto& s : stages)
    {
        rig.prepare (s.sampleRate, s.blockSize);
        EXPECT_FALSE (p.loopCaptured.load());
        // The capacity is 34 seconds at the prepared rate, and each buffer holds 4 samples more
        // than that.
        EXPECT_EQ (p.capture.captureCapacity, (int) (s.sampleRate * 34.0));
        for (const auto& b : p.capture.captureBuffers)
            EXPECT_EQ (b.getNumSamples(), (int) (s.sampleRate * 34.0) + 4);
        EXPECT_EQ ((int) p.chain.wetLeft.size(), s.blockSize);

        // The first loop at the new rate plays from the second boundary.
        rig.position = 0;
        const double spb = s.sampleRate / 2.0; // 120 BPM
        // Two boundaries at the new rate. At 44100 the beat is 22050 samples, so the test runs to
        // 44116, and the first loop at the new rate is the source.
        rig.runTo ((int64_t) std::ceil (2.0 * spb) + 16, s.blockSize);
        generation += 2;
        EXPECT_EQ (p.capture.captureGeneration, generation) << s.sampleRate;
        EXPECT_EQ (p.capture.source.generation, generation - 1) << s.sampleRate;
        EXPECT_TRUE (p.loopCaptured.load()) << s.sampleRate;
        EXPECT_DOUBLE_EQ (p.capture.capturedSamplesPerBeat, spb) << s.sampleRate;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples, spb / 4.0) << s.sampleRate;
        EXPECT_NEAR (p.capture.capturedLength, spb, 1.0) << s.sampleRate;
        EXPECT_EQ (p.capture.liveChops.sampleRate, s.sampleRate);
        EXPECT_TRUE (testing_support::allFinite (rig.out));
    }
}

TEST (ProcessBlock, NonFiniteInputSamplesAreSilenced)
{
    // A processor given NaN and infinities must behave exactly as one given silence there.
    for (PlayMode mode : { PlayMode::sequencer, PlayMode::pads })
    {
        // bad and clean get identical input except at three samples, where bad has NaN, +inf and
        // -inf and clean has 0.
        HostRig bad, clean;
        for (auto* rig : { &bad, &clean })
        {
            configure (rig->p, mode, 4, 1);
            setParam (rig->p, "espacio", 0.5f);
            setParam (rig->p, "mix", 0.7f);
        }
        juce::MidiBuffer midi;
        bool finite = true, same = true;
        // 2.4 loops: the first one, which holds the bad samples, plays from the second boundary.
        for (int block = 0; block < 120; ++block)
        {
            juce::AudioBuffer<float> a (2, 480), b (2, 480);
            for (int i = 0; i < 480; ++i)
            {
                const float x = 0.3f * std::sin (0.05f * (float) (block * 480 + i));
                a.setSample (0, i, x), a.setSample (1, i, x);
                b.setSample (0, i, x), b.setSample (1, i, x);
            }
            if (block == 10)
            {
                a.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
                a.setSample (1, 6, std::numeric_limits<float>::infinity());
                a.setSample (0, 7, -std::numeric_limits<float>::infinity());
                b.setSample (0, 5, 0.0f), b.setSample (1, 6, 0.0f), b.setSample (0, 7, 0.0f);
            }
            // Both rigs get the same play-head position and one shared, empty MIDI buffer.
            for (auto pair : { std::make_pair (&bad, &a), std::make_pair (&clean, &b) })
            {
                pair.first->head.set (120.0, true, (double) (block * 480) / samplesPerBeat120);
                pair.first->p.processBlock (*pair.second, midi);
                pair.first->analysis.answer();
            }
            finite = finite && testing_support::allFinite (a);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                    same = same && a.getSample (ch, i) == b.getSample (ch, i);
        }
        EXPECT_TRUE (finite) << mode;
        // Bit-identical output means the bad samples were replaced by zero before they reached
        // capture, the wet path or the reverb.
        EXPECT_TRUE (same) << mode;
        EXPECT_TRUE (bad.p.loopCaptured.load()) << mode;
        EXPECT_EQ (bad.p.capture.source.generation, 1) << mode;
    }
}

// A host block near the float limit is finite but would overflow on its way through the
// reverb and the output gain: the engine holds input to a bounded range, so the output
// stays finite in that block and every block after it.
TEST (ProcessBlock, HugeInputSamplesNeverOverflowTheOutput)
{
    HostRig rig;
    configure (rig.p, PlayMode::sequencer, 4, 1, false); // file source, none loaded: input takes the wet path
    setParam (rig.p, "espacio", 1.0f);
    setParam (rig.p, "salida", 12.0f);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> a (2, 480);
        for (int i = 0; i < 480; ++i)
        {
            // ±3e38 is finite but close to the float maximum of about 3.4e38. With espacio 1 and
            // +12 dB (about 3.98 times), an unbounded path would overflow.
            const float x = (block >= 5 && block < 8) ? (i % 2 == 0 ? 3.0e38f : -3.0e38f) : 0.3f * std::sin (0.05f * (float) i);
            a.setSample (0, i, x), a.setSample (1, i, x);
        }
        rig.head.set (120.0, true, (double) (block * 480) / samplesPerBeat120);
        rig.p.processBlock (a, midi);
        // ASSERT stops at the first non-finite block, so the reported block is where trouble
        // starts.
        ASSERT_TRUE (testing_support::allFinite (a)) << "block " << block;
    }
}

// Should the reverb's own state ever go bad, it starts afresh at once.
TEST (ProcessBlock, APoisonedReverbStartsAfresh)
{
    // Uses the chain directly: a NaN block fed straight to the reverb corrupts its state outside
    // the processor's input handling.
    RenderChain chain;
    chain.prepare (48000.0, 256);
    std::vector<float> nanBlock (256, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> nanRight (nanBlock);
    chain.reverb->processStereo (nanBlock.data(), nanRight.data(), 256); // poisons its combs

    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < 256; ++i)
            chain.wetLeft[(size_t) i] = chain.wetRight[(size_t) i] = 0.2f * std::sin (0.1f * (float) i);
        // applyReverb works on wetLeft and wetRight in place, and the output must be finite from
        // the first block on.
        chain.applyReverb (0.5f, 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (chain.wetLeft[(size_t) i]) && std::isfinite (chain.wetRight[(size_t) i])) << block;
    }
    // A non-zero last sample shows the reverb still produces output, rather than staying silent to
    // hide the bad state.
    EXPECT_GT (std::abs (chain.wetLeft[255]), 0.0f) << "the fresh reverb is running again";
}

TEST (ProcessBlock, NonFiniteParameterValuesKeepTheOutputFinite)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.run (48000 + 6000); // the first loop plays from the second boundary
    ASSERT_TRUE (p.loopCaptured.load());
    // NaN is written through the host interface, which stores it as it comes (the ASSERT below
    // checks this for mix).
    for (const char* id : { "mix", "salida", "espacio", "fade", "afinar" })
        p.parameters.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    // tune on, so the NaN in afinar also reaches the voices.
    p.applyEdit ([] (pl::Model& m) { m.tune = true; }, false);
    ASSERT_TRUE (std::isnan (rawParam (p, "mix"))); // what a host can hand over

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    bool finite = true;
    int voicesPlaying = 0;
    for (int block = 0; block < 20; ++block)
    {
        rig.head.set (120.0, true, (double) rig.position / samplesPerBeat120);
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.2f), buffer.setSample (1, i, 0.2f);
        // Notes every third block, at offset 17, so pad voices start while the parameters are NaN.
        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 4, (juce::uint8) 100), 17);
        p.processBlock (buffer, midi);
        rig.analysis.answer();
        rig.position += 512;
        finite = finite && testing_support::allFinite (buffer);
        for (auto& v : p.pads.padVoices)
            voicesPlaying += v.active ? 1 : 0;
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (voicesPlaying, 0); // the notes played the captured loop
    // Voices still end: their length is finite.
    for (auto& v : p.pads.padVoices)
        if (v.active)
            EXPECT_TRUE (std::isfinite (v.rate));

    // Valid values again: the output follows them.
    for (const char* id : { "mix", "salida", "espacio", "fade", "afinar" })
        p.parameters.getParameter (id)->setValueNotifyingHost (p.parameters.getParameter (id)->getDefaultValue());
    rig.run (4096);
    EXPECT_TRUE (testing_support::allFinite (rig.out));
}

TEST (ProcessBlock, OutOfRangeModelValuesKeepTheOutputFinite)
{
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const float inff = std::numeric_limits<float>::infinity();
    for (PlayMode mode : { PlayMode::sequencer, PlayMode::pads })
    {
        HostRig rig;
        auto& p = rig.p;
        configure (p, mode, 8, 1);
        p.applyEdit (
            [&] (pl::Model& m) {
                // The same bad values go into bank 0 and the pads, covering both modes: pan and
                // volume too large, NaN and infinite pitch and filter, stutter 0 and 99, and chop
                // indices below and above range.
                for (auto* bank : { &m.banks[0], &m.pads })
                {
                    auto& s = *bank;
                    s[0].pan = 5.0f;
                    s[1].volume = nanf;
                    s[2].pitch = nanf;
                    s[3].filter = nanf;
                    s[4].pitch = inff;
                    s[5].stutter = 0;
                    s[6].stutter = 99;
                    s[7].volume = 1.0e30f;
                    s[8].filter = -3.0f;
                    s[9].pan = -inff;
                    s[10].chop = -5;
                    s[11].chop = 99;
                    s[1].chop = 1000;
                }
            },
            false);
        rig.run (2 * 48000 + 480); // 2-beat loops: the first plays from the second boundary
        ASSERT_TRUE (p.loopCaptured.load());

        juce::AudioBuffer<float> buffer (2, 480);
        bool finite = true;
        for (int block = 0; block < 150; ++block)
        {
            juce::MidiBuffer midi;
            // Every tenth block triggers eight notes, seven samples apart, so each bad pad gets
            // played.
            if (block % 10 == 0)
                for (int k = 0; k < 8; ++k)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 127), k * 7);
            rig.head.set (120.0, true, (double) rig.position / samplesPerBeat120);
            for (int i = 0; i < 480; ++i)
                buffer.setSample (0, i, 0.1f), buffer.setSample (1, i, 0.1f);
            p.processBlock (buffer, midi);
            rig.analysis.answer();
            rig.position += 480;
            finite = finite && testing_support::allFinite (buffer);
        }
        EXPECT_TRUE (finite) << mode;

        // A step count that only an in-place edit could leave behind.
        for (int steps : { 0, 40 })
        {
            // Writing to the model directly skips whatever applyEdit does to values, and
            // publishSnapshot hands the processor the step counts 0 and 40 as they are.
            p.edits.model.numSteps = steps;
            p.publishSnapshot();
            rig.run (4800);
            EXPECT_TRUE (testing_support::allFinite (rig.out)) << mode << " steps " << steps;
            EXPECT_GE (p.loopPhase.load(), 0.0f);
            EXPECT_LE (p.loopPhase.load(), 1.0f);
        }
    }
}

//============================================================================== step mode with a source

TEST (ProcessBlock, StepModeRendersTheSourceWithTheSnapshotsSettings)
{
    // The output of each block must be exactly what the step renderer makes of the block's
    // source, settings and position, and the published step the renderer's.
    enum Source { liveLoop, loadedFile };
    // Each case has its own temp folder, rig and pattern.
    struct Case
    {
        const char* name;
        Source source;
        bool playing;
    };
    const Case cases[] = {
        { "captured loop, host playing", liveLoop, true },
        { "captured loop, transport stopped", liveLoop, false },
        { "loaded file, host playing", loadedFile, true },
    };
    for (const auto& c : cases)
    {
        testing_support::TempFolder folder;
        HostRig rig;
        auto& p = rig.p;
        configure (p, PlayMode::sequencer, 8, 1);
        setParam (p, "espacio", 0.0f);
        setParam (p, "mix", 1.0f);
        setParam (p, "salida", 0.0f);
        // A swing of 0.2 shifts the off-beat steps, so the renderer must apply the same timing the
        // processor uses.
        setParam (p, "swing", 0.2f);
        // Steps 1 to 7 each get a different effect, so eight steps at 1/16 cover all of them
        // within one two-beat loop.
        p.applyEdit (
            [] (pl::Model& m) {
                auto& bank = m.banks[(size_t) m.currentBank];
                bank[1].reverse = true;
                bank[2].stutter = 3;
                bank[3].pitch = 5.0f;
                bank[4].filter = 0.4f;
                bank[5].pan = -0.6f;
                bank[6].tapeStop = true;
                bank[7].chop = 2;
            },
            false);

        if (c.source == liveLoop)
        {
            ASSERT_TRUE (rig.runUntilCaptured (100000)) << c.name;
            // Freezing keeps later passes from replacing the captured loop during the 40 compared
            // blocks.
            p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);
        }
        else
        {
            // 88200 samples at 44.1 kHz are two seconds, four beats at 120 BPM; the channels use
            // different sine rates so a swap would show.
            juce::AudioBuffer<float> audio (2, 88200);
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                audio.setSample (0, i, 0.4f * std::sin (0.013f * (float) i));
                audio.setSample (1, i, 0.3f * std::sin (0.021f * (float) i));
            }
            const auto file = testing_support::writeWav (folder.file ("loop 120BPM.wav"), audio, 44100.0);
            ASSERT_TRUE (p.loadFile (file)) << c.name;
            ASSERT_FALSE (p.model().live);
        }
        rig.playing = c.playing;
        rig.run (4800); // past the ramps

        int mismatches = 0, steps = 0, lastStep = -2;
        double level = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            // The snapshot, the voice copy and the start beat are taken before the block, so the
            // reference starts from the state the processor used.
            const Snapshot* snap = p.snapshots.current();
            SequencerVoice reference = p.chain.sequencerVoice;
            // While playing, the host beat for the block's start position; while stopped, the
            // processor's own beatClock.
            const double startBeat = c.playing ? (double) rig.position / samplesPerBeat120 : p.beatClock;
            rig.block (480);

            const ChopView& source = c.source == liveLoop ? p.capture.liveChops : snap->fileChops;
            std::vector<float> l (480), r (480);
            renderSequence (reference, source, p.makeRenderSettings (snap->model), startBeat, samplesPerBeat120, l.data(),
                            r.data(), 480, snap->model.seed);
            for (int i = 0; i < 480; ++i)
            {
                // Exact comparison: processBlock's output must equal renderSequence's bit for bit.
                if (rig.out.getSample (0, i) != l[(size_t) i] || rig.out.getSample (1, i) != r[(size_t) i])
                    if (++mismatches <= 3)
                        ADD_FAILURE() << c.name << ": block " << block << " sample " << i << ": " << rig.out.getSample (0, i)
                                      << " vs " << l[(size_t) i];
                level = std::max (level, (double) std::abs (l[(size_t) i]));
            }
            EXPECT_EQ (p.currentStep.load(), reference.currentStep) << c.name;
            // lastStep starts at -2 so the first block's step counts as a change even if it is -1.
            if (reference.currentStep != lastStep)
                ++steps, lastStep = reference.currentStep;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_GT (level, 0.01) << c.name; // the renderer really played something
        EXPECT_GE (steps, 3) << c.name;    // and moved through the steps
    }
}
