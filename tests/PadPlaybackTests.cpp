// Pads around their voices: meters, switching to step mode, broken values, a file source.
#include "PadTestSupport.h"

using namespace testing_support::pads;

// A pad's meter is set to 1 when the pad starts and multiplied by 0.9 once per pads-mode block,
// including the block it starts in. One block gives 0.9 and three give 0.729.
TEST (Pads, MetersDecayPerBlockAndLastPadFollowsTheStarts)
{
    PadRig rig;
    rig.play (512, { { 0, on (63) } });
    EXPECT_EQ (rig.p.lastPad.load(), 3);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.9f, 1e-6f);
    rig.play (1024);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.729f, 1e-6f);
    EXPECT_EQ (rig.p.padMeters[2].load(), 0.0f);

    // The note at sample 300 still falls inside this single block, so pad 1 reads 0.9 while pad 3
    // decays once more: 0.729 × 0.9 = 0.6561.
    rig.play (512, { { 300, on (61) } });
    EXPECT_EQ (rig.p.lastPad.load(), 1);
    EXPECT_NEAR (rig.p.padMeters[1].load(), 0.9f, 1e-6f);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.6561f, 1e-6f);

    // Step mode neither decays the meters nor starts pads.
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    // 1536 samples are three blocks. In step mode the note-on for pad 5 starts nothing, and pad
    // 1's meter stays at 0.9.
    rig.play (1536, { { 0, on (65) } });
    EXPECT_NEAR (rig.p.padMeters[1].load(), 0.9f, 1e-6f);
    EXPECT_EQ (rig.p.lastPad.load(), 1);
}

// In loop mode the voice keeps sounding. Its position counts the output samples it has played,
// which is 1000 after the 512- and 488-sample blocks.
TEST (Pads, StepModeFreezesSoundingVoices)
{
    PadRig rig;
    rig.edit ([] (pl::Model& m) { m.padMode = PadMode::loop; });
    rig.play (1000, { { 0, on (60) } });
    ASSERT_NE (rig.voiceWithNote (60), nullptr);
    ASSERT_DOUBLE_EQ (rig.voiceWithNote (60)->position, 1000.0);

    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    rig.play (2048, { { 10, off (60) } }); // MIDI in step mode is discarded
    const auto* v = rig.voiceWithNote (60);
    ASSERT_NE (v, nullptr);
    // No step-mode block advances the voice, and the discarded note-off leaves it held.
    EXPECT_DOUBLE_EQ (v->position, 1000.0);
    EXPECT_TRUE (v->held);

    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::pads; });
    const auto out = rig.play (512);
    // v still points into the processor's voice array, so it shows the voice after one more
    // 512-sample block: 1000 + 512 = 1512.
    EXPECT_DOUBLE_EQ (v->position, 1512.0);
    EXPECT_EQ (rig.p.currentStep.load(), -1); // pads mode publishes no step
    // It goes on exactly where it stopped.
    EXPECT_NEAR (out.getSample (0, 0), ramp (1000) * centrePan, 1e-6f);
    // Right channel DC 0.5 at full envelope on sample 0 shows that no new fade-in was applied on
    // resuming.
    EXPECT_NEAR (out.getSample (1, 0), 0.5f * centrePan, 1e-6f);
}

// Each of pads 0 to 7 gets an out-of-range, NaN or infinite value, and tuning is switched on with
// NaN analysis results. All eight pads are then played in each pad mode.
TEST (Pads, BrokenPadValuesKeepTheOutputFinite)
{
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const float inff = std::numeric_limits<float>::infinity();
    PadRig rig;
    rig.edit (
        [&] (pl::Model& m)
        {
            m.pads[0].pan = 5.0f;
            m.pads[1].volume = nanf;
            m.pads[2].pitch = nanf;
            m.pads[3].filter = nanf;
            m.pads[4].pitch = inff;
            m.pads[5].stutter = 0;
            m.pads[6].stutter = 99;
            m.pads[7].volume = inff;
            m.pads[7].filter = -inff;
            m.tune = true;
        });
    for (int i = 0; i < 16; ++i)
        rig.p.analysisResults.analysisTuning[i].store (nanf); // copied into the live chops' tuning every block

    for (PadMode mode : { PadMode::oneShot, PadMode::gate, PadMode::loop })
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = mode; });
        std::vector<PadRig::Event> events;
        for (int k = 0; k < 8; ++k)
            events.push_back ({ 37 * k, on (60 + k, 100) });
        const auto out = rig.play (8192, events);
        EXPECT_TRUE (testing_support::allFinite (out)) << mode;
        for (const auto& v : rig.p.padVoices.voices)
        {
            if (v.active)
            {
                EXPECT_TRUE (std::isfinite (v.rate) && std::isfinite (v.gain) && std::isfinite (v.panLeft)
                             && std::isfinite (v.panRight))
                    << "pad " << v.chop;
            }
        }
        // Releases every note so that gate and loop voices can end; one-shot voices end by their
        // length.
        rig.play (512, { { 0, off (60) },
                         { 0, off (61) },
                         { 0, off (62) },
                         { 0, off (63) },
                         { 0, off (64) },
                         { 0, off (65) },
                         { 0, off (66) },
                         { 0, off (67) } });
        // 24000 samples, half a second at 48 kHz, must end every voice with the output still
        // finite.
        const auto tail = rig.play (24000);
        EXPECT_TRUE (testing_support::allFinite (tail)) << mode;
        EXPECT_EQ (rig.activeVoices(), 0) << mode;
    }
}

// The file is written at 24000 Hz while the processor runs at 48000 Hz, so the voice reads it at
// rate 0.5.
TEST (Pads, FileSourcePlaysAtItsOwnSampleRate)
{
    PadRig rig;
    testing_support::TempFolder folder;
    juce::AudioBuffer<float> audio (2, 48000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        audio.setSample (0, i, ramp (i));
        audio.setSample (1, i, 0.5f);
    }
    ASSERT_TRUE (rig.p.loadFile (testing_support::writeWav (folder.file ("half rate 120BPM.wav"), audio, 24000.0)));
    const ChopView& chops = rig.p.snapshots.current()->fileChops;
    ASSERT_EQ (chops.sampleRate, 24000.0);
    // Chop 1's start and length are in source samples.
    const int start = chops.starts[1], length = chops.lengths[1];
    ASSERT_GT (length, 1000);

    // Two output samples per source sample: pad 1 lasts twice its chop length.
    const auto first = rig.play (1024, { { 0, on (61) } });
    const auto* v = rig.voiceWithNote (61);
    ASSERT_NE (v, nullptr);
    EXPECT_DOUBLE_EQ (v->rate, 0.5);
    // Output sample 1001 reads source position 1001 × 0.5 = 500.5 past the chop start, halfway
    // between two ramp samples. The expected value is therefore the ramp's straight line at that
    // fractional offset, long after the fade-in.
    EXPECT_NEAR (first.getSample (0, 1001), std::ldexp (start + 500.5 + 1.0, -17) * centrePan, 1e-6);
    // This makes 2 × length + 1 output samples in all. The voice's last sample, at 2 × length − 1,
    // is still above zero in its fade-out, and the next one is silent.
    const auto rest = rig.play (2 * length + 1 - 1024);
    EXPECT_GT (rest.getSample (1, 2 * length - 1 - 1024), 0.0f);
    EXPECT_EQ (rest.getSample (1, 2 * length - 1024), 0.0f);
    EXPECT_EQ (rig.activeVoices(), 0);
}
