// Which captured loop takes over at a boundary: freezing, and an analysis that comes late.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

TEST (ProcessBlock, FreezeHoldsThePassAndResumesIt)
{
    enum Kind
    {
        runTo,
        freeze,
        thaw,
        jumpTo,
        eightSteps
    };
    struct Action
    {
        Kind kind;
        int64_t value = 0;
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
    const Case cases[] = {
        { "frozen and thawed in the same loop",
          { { runTo, 12000 },
            { freeze },
            { runTo, 18000, 0, 12000 },
            { thaw },
            { runTo, 24000, 0, 24000 },
            { runTo, 24480, 1 } },
          24000,
          0,
          0,
          12000,
          0,
          18000,
          24000 },
        { "frozen across a boundary",
          { { runTo, 12000 },
            { freeze },
            { runTo, 30000, 0, 12000 },
            { thaw },
            { runTo, 48000, 0, 24000 },
            { runTo, 48480, 1 } },
          24000,
          0,
          0,
          6000,
          24000,
          6000,
          24000 },
        { "frozen across two boundaries",
          { { runTo, 12000 },
            { freeze },
            { runTo, 60000, 0, 12000 },
            { thaw },
            { runTo, 72000, 0, 24000 },
            { runTo, 72480, 1 } },
          24000,
          0,
          0,
          12000,
          48000,
          12000,
          24000 },
        { "earlier highest offset completes a jump",
          { { runTo, 23520 },
            { freeze },
            { runTo, 24480, 0, 23520 },
            { thaw },
            { runTo, 25440, 0, 23520 },
            { jumpTo, 48000 },
            { runTo, 48480, 1 } },
          23520,
          0,
          0,
          23520,
          24000,
          480,
          1440 },
        { "pattern change while frozen restarts",
          { { runTo, 12000 },
            { freeze },
            { eightSteps },
            { runTo, 12480, 0, 0 },
            { runTo, 30000, 0, 0 },
            { thaw },
            { runTo, 48000, 0, 48000 },
            { runTo, 48480, 1 } },
          48000,
          0,
          0,
          12000,
          0,
          30000,
          48000 },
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
                case runTo:
                    rig.runTo (a.value);
                    break;
                case freeze:
                    p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);
                    break;
                case thaw:
                    p.applyEdit ([] (pl::Model& m) { m.freeze = false; }, false);
                    break;
                case jumpTo:
                    rig.position = a.value;
                    break;
                case eightSteps:
                    p.applyEdit ([] (pl::Model& m) { m.numSteps = 8; }, false);
                    break;
            }
            if (a.expectedGeneration >= 0)
            {
                EXPECT_EQ (p.capture.captureGeneration, a.expectedGeneration) << c.name << ", action " << step;
            }
            if (a.expectedWritten >= 0)
            {
                EXPECT_EQ (p.capture.captureWritten, a.expectedWritten) << c.name << ", action " << step;
            }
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
            if (o >= c.secondFrom && o < c.secondTo)
                expected = code (c.secondLoopStart + o);
            else if (o >= c.firstFrom && o < c.firstTo)
                expected = code (c.loopStart + o);
            if (b.getSample (0, o) != expected && ++mismatches <= 3)
                ADD_FAILURE() << c.name << ": offset " << o << " holds " << b.getSample (0, o) << ", expected "
                              << expected;
        }
        EXPECT_EQ (mismatches, 0) << c.name;

        // That loop plays from the next boundary on.
        rig.run ((int64_t) std::llround (p.capture.captureLoopBeats * samplesPerBeat120));
        EXPECT_TRUE (p.loopCaptured.load()) << c.name;
        EXPECT_EQ (p.capture.source.bufferIndex, 0) << c.name;
        EXPECT_EQ (p.capture.capturedLength(), c.expectedLength) << c.name;
    }
}

// Freezing keeps new passes out, not the loop completed before it: that one still
// takes over at the next boundary (with its analysis), and then stays.
TEST (ProcessBlock, ALoopCompletedBeforeAFreezePlaysAndStays)
{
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
    ASSERT_EQ (p.capture.source.generation, 1);
    ASSERT_EQ (p.capture.pending.generation, 3);
    EXPECT_EQ (p.capture.capturedLoop.generation.load(), 3);
    EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[p.capture.source.bufferIndex]);
    expectCaptured (p.capture.captureBuffers[p.capture.source.bufferIndex], 0, 0, 24000, "loop 1 plays on");
    expectCaptured (p.capture.captureBuffers[p.capture.pending.bufferIndex], 48000, 0, 24000, "loop 3 waits");

    // Frozen, nothing newer completes: loop 3 waits across a boundary for its analysis ...
    p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);
    rig.runTo (96000 + 480);
    EXPECT_EQ (p.capture.source.generation, 1);
    EXPECT_EQ (p.capture.pending.generation, 3);

    // ... which comes in the middle of a loop; the loop plays from the next boundary.
    rig.runTo (108000);
    rig.analysis.answer();
    rig.runTo (120000);
    EXPECT_EQ (p.capture.source.generation, 1);
    rig.block (480);
    ASSERT_EQ (p.capture.source.generation, 3);
    EXPECT_EQ (p.capture.pending.bufferIndex, -1);
    EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[p.capture.source.bufferIndex]);
    expectCaptured (p.capture.captureBuffers[p.capture.source.bufferIndex], 48000, 0, 24000, "loop 3 plays");
}
