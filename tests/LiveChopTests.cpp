// The chops of a live-captured loop: the step grid, or the transients of that loop.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

TEST (ProcessBlock, LiveChopsFollowTheStepGrid)
{
    struct Case
    {
        double sampleRate, bpm;
        int numSteps, division;
    };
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
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (p.capture.liveChops.starts[i], 0);
            EXPECT_EQ (p.capture.liveChops.lengths[i], 64);
        }

        ASSERT_TRUE (rig.runUntilCaptured (400000)) << c.bpm;
        const double spb = c.sampleRate * 60.0 / c.bpm;
        const double step = divisionBeats[c.division] * spb;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples(), step);
        // The first loop plays from its own buffer, which the next passes leave alone.
        EXPECT_EQ (p.capture.source.bufferIndex, 0);
        EXPECT_EQ (p.capture.liveChops.buffer, &p.capture.captureBuffers[0]);
        EXPECT_NE (p.capture.captureWriteIndex, 0);
        EXPECT_NE (p.capture.pending.bufferIndex, 0);
        EXPECT_EQ (p.capture.liveChops.length, p.capture.capturedLength());
        EXPECT_NEAR (p.capture.capturedLength(), c.numSteps * step, 1.0);
        EXPECT_EQ (p.capture.liveChops.numChops, c.numSteps);
        EXPECT_EQ (p.capture.liveChops.sampleRate, c.sampleRate);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (p.capture.liveChops.starts[i], (int) (i * step)) << c.bpm << " chop " << i;
            EXPECT_EQ (p.capture.liveChops.lengths[i], (int) step) << c.bpm << " chop " << i;
        }
    }
}

TEST (ProcessBlock, LiveChopsUseTransientsOfTheCurrentLoopOnly)
{
    // The playing loop is cut and tuned by its own analysis, taken when it became the
    // source: transients found in another loop, older or newer, never cut it.
    const int starts[16] = { 0, 5000, 5100, 15000, 23900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20000 };
    auto tuningOf = [] (int generation, int chop) { return 0.25f * (float) chop - (float) generation; };
    struct Case
    {
        const char* name;
        bool firstHasTransients, secondHasTransients; // what the analysis finds in loops 1 and 2
        int playing;                                  // the loop that plays when the chops are checked
        int division;                                 // the grid then
        bool expectTransients;
    };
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
        if (c.playing == 2)
            rig.runTo (72000 + 480);
        ASSERT_EQ (p.capture.source.generation, c.playing) << c.name;
        ASSERT_EQ (p.capture.capturedLength(), 24000) << c.name;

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
            const int expectedLengths[5] = { 5000, 256, 9900, 9000, 256 };
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (p.capture.liveChops.lengths[i], expectedLengths[i]) << c.name << " chop " << i;
        }
    }
}
