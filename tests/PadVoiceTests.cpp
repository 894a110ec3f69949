// How a pad voice sounds: its chop, gain, pan, length, fades and read positions.
#include "PadTestSupport.h"

using namespace testing_support::pads;

// With 8 steps, note 60 starts pad 0 and each note above it starts the next pad up to 67. Notes 59
// and 68 fall just outside that range and start nothing, and so do the extremes 0 and 127.
TEST (Pads, NotesPlayThePadsOfTheStepCount)
{
    PadRig rig (8);
    // Every expected read offset below is pad times 6000, so the test stops here if the rig's chop
    // differs.
    ASSERT_EQ (rig.chopLength, 6000);
    struct Case
    {
        int note;
        int pad; // -1: nothing starts
    };
    const Case cases[] = {
        { 59, -1 }, { 60, 0 }, { 63, 3 }, { 67, 7 }, { 68, -1 }, { 75, -1 }, { 0, -1 }, { 127, -1 }
    };
    for (const auto& c : cases)
    {
        // The value before the note is kept so that an ignored note can be shown to leave it
        // unchanged.
        const int lastPadBefore = rig.p.lastPad.load();
        const auto out = rig.play (1024, { { 0, on (c.note) } });
        if (c.pad < 0)
        {
            EXPECT_EQ (rig.activeVoices(), 0) << c.note;
            EXPECT_EQ (rig.p.lastPad.load(), lastPadBefore) << c.note;
            EXPECT_EQ (out.getMagnitude (0, 1024), 0.0f) << c.note;
            continue;
        }
        ASSERT_EQ (rig.activeVoices(), 1) << c.note;
        const auto* v = rig.voiceWithNote (c.note);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->chop, c.pad);
        EXPECT_EQ (rig.p.lastPad.load(), c.pad);
        EXPECT_NEAR (rig.p.padMeters[c.pad].load(), 0.81f, 1e-6f); // 1 at the start, two blocks of decay
        // Pad k reads chop k of the loop.
        EXPECT_NEAR (out.getSample (0, 500), ramp (c.pad * 6000 + 500) * centrePan, 1e-6f) << c.note;
        // The right channel is expected at a constant 0.5 scaled by pan, whatever the read
        // position, so it checks gain and pan apart from the chop.
        EXPECT_NEAR (out.getSample (1, 500), 0.5f * centrePan, 1e-6f) << c.note;
        // Settling lets the voice end, because the next out-of-range case expects no active voice
        // at all.
        rig.settle();
    }
}

TEST (Pads, GainFromVelocityVolumeMuteAndPan)
{
    struct Case
    {
        const char* name;
        bool velocitySwitch;
        int velocity;
        float volumeDb;
        bool mute;
        float pan;
        float gain, panLeft, panRight;
    };
    const float c = centrePan;
    // The pan expectations follow sqrt((1 - pan) / 2) and sqrt((1 + pan) / 2) times 1.4142. Pan
    // 0.5 gives 0.5 * 1.4142 ≈ 0.707 left and sqrt(0.75) * 1.4142 ≈ 1.225 right.
    const Case cases[] = {
        { "velocity 64", true, 64, 0.0f, false, 0.0f, 64.0f / 127.0f, c, c },
        { "velocity 127", true, 127, 0.0f, false, 0.0f, 1.0f, c, c },
        { "velocity 1", true, 1, 0.0f, false, 0.0f, 1.0f / 127.0f, c, c },
        { "switch off, velocity 64", false, 64, 0.0f, false, 0.0f, 1.0f, c, c },
        { "switch off, velocity 1", false, 1, 0.0f, false, 0.0f, 1.0f, c, c },
        { "-6 dB", true, 127, -6.0f, false, 0.0f, std::pow (10.0f, -6.0f / 20.0f), c, c },
        { "-100 dB is silence", true, 127, -100.0f, false, 0.0f, 0.0f, c, c },
        { "muted", true, 127, 0.0f, true, 0.0f, 0.0f, c, c },
        { "hard left", true, 127, 0.0f, false, -1.0f, 1.0f, 1.4142f, 0.0f },
        { "half right", true, 127, 0.0f, false, 0.5f, 1.0f, std::sqrt (0.25f) * 1.4142f, std::sqrt (0.75f) * 1.4142f },
    };
    PadRig rig;
    for (const auto& k : cases)
    {
        rig.edit (
            [&] (pl::Model& m)
            {
                // With the switch off, gain ignores velocity and stays 1, as the velocity 1 and 64
                // cases show.
                m.velocity = k.velocitySwitch;
                m.pads[1].volume = k.volumeDb;
                m.pads[1].mute = k.mute;
                m.pads[1].pan = k.pan;
            });
        const auto out = rig.play (1536, { { 0, on (61, k.velocity) } });
        const auto* v = rig.voiceWithNote (61);
        ASSERT_NE (v, nullptr) << k.name; // a muted pad still occupies a voice
        EXPECT_NEAR (v->gain, k.gain, 1e-6f) << k.name;
        EXPECT_NEAR (v->panLeft, k.panLeft, 1e-5f) << k.name;
        EXPECT_NEAR (v->panRight, k.panRight, 1e-5f) << k.name;
        // 1536 samples are one block more than the 1024 above, so the meter has decayed once more:
        // 0.9 cubed gives 0.729, against 0.81.
        EXPECT_NEAR (rig.p.padMeters[1].load(), 0.729f, 1e-6f) << k.name; // lit, also when muted
        // Note 61 plays pad 1, which reads the loop from chop offset 6000.
        EXPECT_NEAR (out.getSample (0, 1000), ramp (6000 + 1000) * k.gain * k.panLeft, 1e-6f) << k.name;
        EXPECT_NEAR (out.getSample (1, 1000), 0.5f * k.gain * k.panRight, 1e-6f) << k.name;
        rig.settle();
    }
}

TEST (Pads, OneShotLengthAndFades)
{
    struct Case
    {
        const char* name;
        double bpm;
        int division;
        float pitch;
        bool gate;
        int stutter;
        int expectedLength; // output samples the voice plays
    };
    // For the fifth up, 6000 / 2^(7/12) ≈ 4004.5, which rounds up to 4005 samples.
    const Case cases[] = {
        { "whole chop", 120.0, 1, 0.0f, false, 1, 6000 },
        { "octave up", 120.0, 1, 12.0f, false, 1, 3000 },
        { "octave down", 120.0, 1, -12.0f, false, 1, 12000 },
        { "fifth up", 120.0, 1, 7.0f, false, 1, (int) std::ceil (6000.0 / std::pow (2.0, 7.0 / 12.0)) },
        { "gate flag: half, no fade-out", 120.0, 1, 0.0f, true, 1, 3000 },
        { "stutter 4", 120.0, 1, 0.0f, false, 4, 6000 },
        { "stutter 4 with gate flag", 120.0, 1, 0.0f, true, 4, 3000 },
        { "at least 16 samples", 300.0, 0, 96.0f, false, 1, 16 }, // 1200-sample chop at 256x
    };
    std::unique_ptr<PadRig> rig;
    for (const auto& c : cases)
    {
        // The rig is rebuilt only on a tempo change; in this table that change also brings
        // division 0.
        if (rig == nullptr || rig->bpm != c.bpm)
            rig = std::make_unique<PadRig> (8, c.division, c.bpm);
        rig->pad (0,
                  [&] (pl::Step& s)
                  {
                      s.pitch = c.pitch;
                      s.gate = c.gate;
                      s.stutter = c.stutter;
                  });

        const double ratio = std::pow (2.0, c.pitch / 12.0);
        // This mirrors the 16-sample floor: 1200 / 256 ≈ 4.7 becomes 16.
        const double outLen = std::max (rig->chopLength / ratio, 16.0);
        // Each stutter segment gets its own envelope. Stutter 4 on a 6000-sample voice gives four
        // 1500-sample segments, each faded in and out.
        const double segLen = outLen / c.stutter;
        // The extra 600 samples must be silent, which shows the voice stops at its length.
        const int total = c.expectedLength + 600;
        const auto out = rig->play (total, { { 0, on (60) } });

        int where = -1;
        const double worst = worstRightError (
            out, total,
            [&] (int j)
            { return j < c.expectedLength ? 0.5 * centrePan * envelopeAt (std::fmod (j, segLen), segLen) : 0.0; },
            &where);
        EXPECT_LT (worst, 1e-5) << c.name << ", worst at " << where;
        // A non-zero last sample proves the voice is not shorter than expected.
        EXPECT_GT (std::abs (out.getSample (1, c.expectedLength - 1)), 0.0f) << c.name;
        EXPECT_EQ (rig->activeVoices(), 0) << c.name;
    }
}

TEST (Pads, ReadPositionsOfReverseStutterAndTapeStop)
{
    struct Case
    {
        const char* name;
        bool reverse, tapeStop;
        int stutter;
        int at;          // output sample after the note
        double readFrom; // chop offset read there
    };
    // At offset 300, reverse reads 5999 - 300. Stutter 4 at 1800 falls 300 into its second
    // 1500-sample segment. Tape stop reads t - t² / 12000, so its speed falls from 1 toward 0 at t
    // = 6000; at 3000 it reads 2250.
    const Case cases[] = {
        { "forward", false, false, 1, 300, 300.0 },
        { "reverse starts at the last sample", true, false, 1, 300, 5999.0 - 300.0 },
        { "stutter 4 repeats the first quarter", false, false, 4, 1800, 300.0 },
        { "reverse stutter", true, false, 4, 1800, 5699.0 },
        { "tape stop slows down", false, true, 1, 3000, 3000.0 - 3000.0 * 3000.0 / 12000.0 },
        { "tape stop ignores stutter", false, true, 4, 1800, 1800.0 - 1800.0 * 1800.0 / 12000.0 },
    };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.pad (2,
                 [&] (pl::Step& s)
                 {
                     s.reverse = c.reverse;
                     s.tapeStop = c.tapeStop;
                     s.stutter = c.stutter;
                 });
        const auto out = rig.play (c.at + 1, { { 0, on (62) } });
        // Pad 2 reads chop 2, which starts 12000 samples into the loop.
        const double q = 12000.0 + c.readFrom;
        // The expected left sample is (loop index + 1) * 2^-17. Forward at 300, for example, gives
        // 12301 / 131072.
        EXPECT_NEAR (out.getSample (0, c.at), std::ldexp (q + 1.0, -17) * centrePan, 1e-6) << c.name;
        rig.settle();
    }
}

// A stored pad volume above the step knob's +6 dB plays as +6 dB.
TEST (Pads, VolumesAboveTheKnobPlayAsItsTop)
{
    PadRig rig;
    // 10^(6 / 20) ≈ 1.995 is the gain of +6 dB.
    const float top = std::pow (10.0f, 6.0f / 20.0f);
    juce::AudioBuffer<float> atTop;
    // The values run from the knob's top through huge values to infinity, and every one must clamp
    // to the same gain.
    for (float dB : { 6.0f, 7.0f, 50.0f, 200.0f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (dB);
        rig.pad (1, [&] (pl::Step& s) { s.volume = dB; });
        const auto out = rig.play (1536, { { 0, on (61) } });
        const auto* v = rig.voiceWithNote (61);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->gain, top);
        EXPECT_EQ (v->pad.volume, dB) << "the voice's copy of the pad keeps it as stored";
        EXPECT_NEAR (out.getSample (1, 1000), 0.5f * top * centrePan, 1e-6f);
        // The first output becomes the reference, and each later volume must match it exactly on
        // every right-channel sample.
        if (atTop.getNumSamples() == 0)
            atTop = out;
        for (int i = 0; i < 1536; ++i)
            ASSERT_EQ (out.getSample (1, i), atTop.getSample (1, i)) << i;
        rig.settle();
    }
}
