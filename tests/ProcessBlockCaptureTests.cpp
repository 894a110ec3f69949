// Live capture: when a loop completes, what it holds, long loops and pattern changes.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

TEST (ProcessBlock, CaptureCompletesAtTheBoundaryPastNinetyPercent)
{
    // 4 steps at 1/16 and 120 BPM: a loop of 1 beat, 24000 samples; 90 % is 21600.
    struct Case
    {
        const char* name;
        int64_t start, end; // host samples played in the pass
        int64_t next;       // where the host continues
        bool completes;
    };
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

        rig.position = c.start;
        rig.runTo (c.end);
        const int written = (int) floorMod (c.end - 1, 24000) + 1;
        ASSERT_EQ (p.capture.captureWritten, written) << c.name;
        ASSERT_EQ (p.capture.captureGeneration, 0) << c.name;
        ASSERT_FALSE (p.loopCaptured.load()) << c.name;

        rig.position = c.next;
        rig.block (480);

        // A completed loop waits for its analysis: nothing plays yet.
        EXPECT_FALSE (p.loopCaptured.load()) << c.name;
        EXPECT_EQ (p.capture.capturedLength(), 0) << c.name;
        EXPECT_EQ (p.capture.captureGeneration, c.completes ? 1 : 0) << c.name;
        EXPECT_EQ (p.capture.captureLastLoop, (int64_t) std::floor ((double) c.next / 24000.0)) << c.name;
        // The new pass holds the block just played, from its offset on.
        EXPECT_EQ (p.capture.captureWritten, (int) floorMod (c.next, 24000) + 480) << c.name;

        if (c.completes)
        {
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
            expectCaptured (p.capture.captureBuffers[0], loopStart, (int) (c.start - loopStart), written, c.name);
            // The sample that completed the loop is the first of the new pass.
            EXPECT_EQ (p.capture.captureBuffers[1].getSample (0, (int) floorMod (c.next, 24000)), code (c.next))
                << c.name;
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
        rig.block (480);
        EXPECT_EQ (p.loopCaptured.load(), c.completes) << c.name;
        EXPECT_EQ (p.capture.captureGeneration, c.completes ? 2 : 1) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.generation.load(), c.completes ? 2 : 1) << c.name;
        if (c.completes)
        {
            EXPECT_EQ (p.capture.source.bufferIndex, 0) << c.name;
            EXPECT_EQ (p.capture.source.generation, 1) << c.name;
            EXPECT_EQ (p.capture.capturedLength(), written) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.capturedSamplesPerBeat(), 24000.0) << c.name;
            EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples(), 6000.0) << c.name;
            EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[0]) << c.name;
            EXPECT_EQ (p.capture.liveChops.length, written) << c.name;
            EXPECT_EQ (p.capture.pending.bufferIndex, 1) << c.name;
            EXPECT_EQ (p.capture.captureWriteIndex, 2) << c.name; // neither pending nor playing
            const int64_t loopStart = (int64_t) std::floor ((double) c.start / 24000.0) * 24000;
            expectCaptured (p.capture.captureBuffers[0], loopStart, (int) (c.start - loopStart), written, c.name);
        }
        else
        {
            EXPECT_EQ (p.capture.capturedLength(), 0) << c.name;
            EXPECT_EQ (p.capture.source.bufferIndex, -1) << c.name;
            EXPECT_EQ (p.capture.pending.bufferIndex, 0) << c.name;
        }
    }
}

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
        EXPECT_EQ (capture.capturedLength(), 24000) << blockSize;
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
        configure (rig.p, PlayMode::pads, c.numSteps, 4);
        ASSERT_EQ (rig.p.capture.captureCapacity, 272000);
        const int64_t loop = (int64_t) c.numSteps * 32000;
        rig.runTo (loop, 512);
        EXPECT_EQ (rig.p.capture.captureWritten, std::min<int> ((int) loop, 272000)) << c.numSteps;
        rig.runTo (loop + 512, 512);
        EXPECT_FALSE (rig.p.loopCaptured.load()) << c.numSteps;
        EXPECT_EQ (rig.p.capture.pending.bufferIndex >= 0, c.completes) << c.numSteps;
        EXPECT_EQ (rig.p.capture.pending.length, c.capturedLength) << c.numSteps;
        EXPECT_EQ (rig.p.capture.captureWritten, 512) << c.numSteps; // a new pass either way
        // From the next boundary on, what fitted plays.
        rig.runTo (2 * loop + 512, 512);
        EXPECT_EQ (rig.p.loopCaptured.load(), c.completes) << c.numSteps;
        EXPECT_EQ (rig.p.capture.capturedLength(), c.capturedLength) << c.numSteps;
    }
}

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

        p.applyEdit (
            [&] (pl::Model& m)
            {
                m.numSteps = c.numSteps;
                m.division = c.division;
            },
            false);
        rig.block (480);

        // A new pass from the current position in the 2-beat loop, not a continuation.
        EXPECT_DOUBLE_EQ (p.capture.captureLoopBeats, c.loopBeats) << c.name;
        EXPECT_EQ (p.capture.captureLastLoop, 0) << c.name;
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
        EXPECT_EQ (p.capture.captureGeneration, 1) << c.name;
        rig.block (480);
        EXPECT_EQ (p.capture.captureGeneration, 2) << c.name;
        EXPECT_EQ (p.capture.pending.length, 48000) << c.name;
        EXPECT_DOUBLE_EQ (p.capture.pending.stepSamples, c.stepSamples) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.numSteps.load(), c.numSteps) << c.name;
        EXPECT_EQ (p.capture.capturedLoop.division.load(), c.division) << c.name;
        EXPECT_EQ (p.capture.capturedLength(), 24000) << c.name; // the old loop plays on ...

        // ... until the next boundary of the new pattern.
        rig.runTo (96000);
        EXPECT_EQ (p.capture.capturedLength(), 24000) << c.name;
        rig.block (480);
        ASSERT_EQ (p.capture.source.generation, 2) << c.name;
        EXPECT_EQ (p.capture.capturedLength(), 48000) << c.name;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples(), c.stepSamples) << c.name;
        EXPECT_EQ (p.capture.liveChops.length, 48000) << c.name;
        // It holds what the host played from the change on, at offsets of the 2-beat loop.
        const auto& played = p.capture.captureBuffers[p.capture.source.bufferIndex];
        int mismatches = 0;
        for (int o = 26400; o < 48000; ++o)
            mismatches += played.getSample (0, o) != code (o) ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

TEST (ProcessBlock, AReaderThatThrowsLetsGoOfItsBuffer)
{
    // A copy that runs out of memory half way must not leave the buffer it read marked:
    // the audio thread would keep out of it, and no loop could be captured into it.
    HostRig rig;
    configure (rig.p, PlayMode::pads, 4, 1); // loops of 24000 samples
    rig.runTo (24000 * 3 + 100, 512);
    ASSERT_GE (rig.p.capture.source.generation, 2);
    juce::AudioBuffer<float> copy;
    const StopRequest failing = []() -> bool { throw std::bad_alloc(); };
    EXPECT_THROW (rig.p.capture.copyLoop (rig.p.capture.source.generation, rig.p.capture.source.bufferIndex, 24000,
                                          copy, failing),
                  std::bad_alloc);

    const int generation = rig.p.capture.captureGeneration;
    rig.runTo (rig.position + 24000 * 6, 512);
    EXPECT_EQ (rig.p.capture.captureGeneration, generation + 6);
}
