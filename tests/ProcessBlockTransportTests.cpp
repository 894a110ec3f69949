// Tempo, play state, beat clock and loop phase taken from the host's transport.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// Runs one 512-sample block per case and checks the tempo and play state the processor keeps and
// the beat its clock starts from. Tempos below 30 BPM come out as 30 and those above 300 as 300,
// while a missing or non-finite tempo falls back to 120. The clock follows the host's ppq only
// while the host plays at a finite position, and that includes a negative pre-roll.
TEST (ProcessBlock, TempoAndPlayStateFromTheHost)
{
    enum Head
    {
        noPlayHead,
        noPosition,
        positionOnly
    };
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

    // One fake play head serves every case, and each case rewrites its fields before its block.
    FakePlayHead head;
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    configure (p, PlayMode::sequencer, 16, 1, false); // loop of 4 beats
    for (const auto& c : cases)
    {
        // Only the noPosition case makes the head report no position. With noPlayHead the head is
        // never attached, so this flag has no effect.
        head.hasPosition = c.head != noPosition;
        // Cleared first so that a tempo or ppq set by an earlier case cannot leak into this one.
        head.info = {};
        if (c.hasBpm)
            head.info.setBpm (c.bpm);
        head.info.setIsPlaying (c.playing);
        if (c.hasPpq)
            head.info.setPpqPosition (c.ppq);
        p.setPlayHead (c.head != noPlayHead ? &head : nullptr);
        // Reset for every case so the free-running clock starts at 3 beats, however far earlier
        // blocks advanced it.
        p.beatClock = 3.0;

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        EXPECT_EQ (p.hostBpm.load(), c.expectedBpm) << c.name;
        EXPECT_EQ (p.hostPlaying.load(), c.expectedPlaying) << c.name;
        // The clock moves by 512 samples' worth of beats at the clamped tempo. At 120 BPM and 48
        // kHz that is 512 * 120 / 2880000 ≈ 0.0213 beats past the start.
        const double startBeat = c.followsHost ? c.ppq : 3.0;
        EXPECT_NEAR (p.beatClock, startBeat + 512.0 * c.expectedBpm / (60.0 * rate48k), 1e-9) << c.name;
        // The published loop phase belongs to the beat the block starts at, not the beat it ends
        // at.
        EXPECT_NEAR (p.loopPhase.load(), expectedPhase (startBeat, 4.0), 1e-6) << c.name;
        EXPECT_TRUE (testing_support::allFinite (buffer)) << c.name;
    }
}

// Eight blocks run in a row on one rig, so each expected start depends on where the previous block
// left the clock. A stopped block continues from the previous end, and a playing block jumps to
// the host's ppq, even backwards.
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
    // Beats covered by one 512-sample block at 120 BPM.
    const double b512 = 512.0 / samplesPerBeat120;
    const Block blocks[] = {
        { false, 120.0, 100.0, 0.0 }, // stopped: free clock from 0
        { false, 120.0, 100.0, b512 },
        { true, 120.0, 10.0, 10.0 }, // host plays: its position
        { true, 120.0, 10.0 + b512, 10.0 + b512 },
        { true, 120.0, 3.0, 3.0 },              // the host jumps back
        { false, 120.0, 0.0, 3.0 + b512 },      // stops: continues from where the host left
        { false, 60.0, 0.0, 3.0 + 2.0 * b512 }, // tempo change while stopped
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
        // Samples per beat at this block's own tempo. The 60 BPM rows therefore advance by 512 /
        // 48000 beats, half the step they take at 120 BPM.
        const double spb = rate48k * 60.0 / b.bpm;
        EXPECT_NEAR (p.beatClock, b.expectedStart + 512.0 / spb, 1e-9) << "block " << index;
        EXPECT_NEAR (p.loopPhase.load(), expectedPhase (b.expectedStart, 4.0), 1e-6) << "block " << index;
        EXPECT_EQ (p.hostPlaying.load(), b.playing) << "block " << index;
        EXPECT_EQ (p.hostBpm.load(), (float) b.bpm) << "block " << index;
        ++index;
    }
}

TEST (ProcessBlock, LoopPhaseStaysWithinZeroToOne)
{
    struct Case
    {
        double ppq;
        int numSteps; // at 1/16: numSteps / 4 beats per loop
        double expected;
    };
    // Phase is the start beat taken modulo the loop length, divided by that length. With 16 steps
    // (4 beats), -7.75 wraps to 0.25 beats and gives 0.0625. With 12 steps (3 beats), both 2.5 and
    // -0.5 give 2.5 / 3. The ±1e9 cases check that the wrap still holds at large magnitudes.
    const Case cases[] = {
        { 0.0, 16, 0.0 },        { 1.0, 16, 0.25 },         { 5.0, 16, 0.25 },          { -1.0, 16, 0.75 },
        { -4.0, 16, 0.0 },       { -1e-12, 16, 1.0 },       { -7.75, 16, 0.0625 },      { 2.5, 12, 2.5 / 3.0 },
        { -0.5, 12, 2.5 / 3.0 }, { 1.0e9 + 1.0, 16, 0.25 }, { -1.0e9 - 1.0, 16, 0.75 },
    };
    HostRig rig;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        // Configured again for each case because the step count sets the loop length.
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
