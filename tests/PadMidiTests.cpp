// Notes on and off: pad modes, choke, voice stealing, auditions and event positions.
#include "PadTestSupport.h"

using namespace testing_support::pads;

TEST (Pads, PlayModesAndNoteOffRelease)
{
    struct Case
    {
        const char* name;
        PadMode padMode;
        int noteOffAt; // -1: none
        bool activeAtEnd;
    };
    const Case cases[] = {
        { "one-shot ignores note-off", PadMode::oneShot, 2000, false },
        { "gate without note-off plays the chop once", PadMode::gate, -1, false },
        { "gate releases over 30 ms", PadMode::gate, 2000, false },
        { "loop repeats until note-off", PadMode::loop, -1, true },
        { "loop releases over 30 ms", PadMode::loop, 3000, false },
    };
    // 20000 samples cover the 6000-sample chop three times over plus the release tails.
    constexpr int total = 20000;
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = c.padMode; });
        std::vector<PadRig::Event> events { { 0, on (60) } };
        if (c.noteOffAt >= 0)
            events.push_back ({ c.noteOffAt, off (60) });
        const auto out = rig.play (total, events);

        // Expected: the chop's envelope (repeated in loop mode) times the exponential release.
        float level = 1.0f;
        bool ended = false;
        int endedAt = -1;
        int mismatches = 0;
        // The expected right channel is rebuilt sample by sample. The chop lasts 6000 samples.
        // After a note-off the level falls by releaseStep30ms per sample, except in one-shot mode.
        for (int j = 0; j < total; ++j)
        {
            double expected = 0.0;
            // One-shot and gate voices end at 6000 whether or not a note-off came; only loop mode
            // repeats.
            if (! ended && c.padMode != PadMode::loop && j >= 6000)
                ended = true, endedAt = j;
            if (! ended && c.noteOffAt >= 0 && c.padMode != PadMode::oneShot && j >= c.noteOffAt)
            {
                level *= 1.0f - (float) releaseStep30ms;
                if (level < 0.0001f)
                    ended = true, endedAt = j;
            }
            if (! ended)
                expected = 0.5 * centrePan * level * envelopeAt (std::fmod (j, 6000.0), 6000.0);
            // Only the first three mismatching samples are reported; the total count is checked
            // below.
            if (std::abs (out.getSample (1, j) - expected) > 1e-5 && ++mismatches <= 3)
                ADD_FAILURE() << c.name << ": sample " << j << " is " << out.getSample (1, j) << ", expected "
                              << expected;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_EQ (rig.activeVoices() == 1, c.activeAtEnd) << c.name;
        if (c.padMode == PadMode::loop && c.noteOffAt >= 0)
        {
            // The level falls below 0.0001 after about nine times 30 ms.
            EXPECT_NEAR (endedAt - c.noteOffAt + 1, std::log (0.0001) / std::log1p (-releaseStep30ms), 2.0) << c.name;
        }

        // A loop voice still playing is released and the mode reset to one-shot before settle, so
        // the next case starts with no voice.
        if (c.activeAtEnd)
            rig.play (64, { { 0, off (60) } });
        rig.edit ([] (pl::Model& m) { m.padMode = PadMode::oneShot; });
        rig.settle();
    }
}

TEST (Pads, ChokeFadesTheOtherVoicesOver4ms)
{
    // full is one voice at full level and full envelope on the right channel.
    const double full = 0.5 * centrePan;
    struct Case
    {
        bool choke;
        int at;
        double expected; // right channel: first voice (note 60 at 0) + second (note 61 at 1000)
    };
    // Note 61 starts at 1000, so at 1100 it is 100 samples into its fade-in (full × 100 /
    // fadeSamples). With choke, the first voice has by then been scaled 101 times by (1 -
    // releaseStep4ms), samples 1000 to 1100 inclusive.
    const Case cases[] = {
        { true, 1100, full * std::pow (1.0 - releaseStep4ms, 101) + full * 100.0 / fadeSamples },
        { true, 2900, full },                               // the first voice has faded out
        { false, 1100, full + full * 100.0 / fadeSamples }, // overlapping
        { false, 2900, 2.0 * full },
    };
    PadRig rig;
    for (bool choke : { true, false })
    {
        rig.edit ([&] (pl::Model& m) { m.choke = choke; });
        const auto out = rig.play (3000, { { 0, on (60) }, { 1000, on (61) } });
        for (const auto& c : cases)
            if (c.choke == choke)
            {
                EXPECT_NEAR (out.getSample (1, c.at), c.expected, 1e-5) << "choke " << choke << " at " << c.at;
            }
        // With choke, no voice for note 60 is left by sample 3000. Without choke the two overlap
        // and both remain.
        EXPECT_EQ (rig.voiceWithNote (60) != nullptr, ! choke);
        const auto* second = rig.voiceWithNote (61);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (second->releaseStep, 0.0f); // the new note starts at full level
        EXPECT_EQ (second->level, 1.0f);
        rig.settle();
    }
}

TEST (Pads, SeventeenthNoteTakesTheLongestPlayingVoice)
{
    PadRig rig;
    rig.pad (0, [] (pl::Step& s) { s.pitch = 12.0f; }); // note 60 lasts 3000 samples

    // Equal ages: the lowest index is taken.
    {
        // Sixteen notes at sample 0 fill every voice at equal age. The 17th, at 100, steals index
        // 0, which has then played 100 samples while the others have played 200.
        std::vector<PadRig::Event> events;
        for (int k = 0; k < 16; ++k)
            events.push_back ({ 0, on (61 + k % 7) });
        events.push_back ({ 100, on (67) });
        rig.play (200, events);
        EXPECT_EQ (rig.activeVoices(), 16);
        EXPECT_EQ (rig.p.padVoices.voices[0].note, 67);
        EXPECT_DOUBLE_EQ (rig.p.padVoices.voices[0].position, 100.0);
        EXPECT_DOUBLE_EQ (rig.p.padVoices.voices[1].position, 200.0);
        rig.settle();
    }

    // Voice 0 ends early and is reused by a late note; the next steal takes voice 1, the oldest.
    std::vector<PadRig::Event> events { { 0, on (60) } };
    // Note 60 ends at 3000 and fifteen notes at 10 to 150 fill voices 1 to 15. Note 62 at 3500
    // reuses free voice 0 and has played 600 samples by 4100. Note 63 at 4000 steals voice 1,
    // started at 10, the oldest. Voice 2, started at 20, has played 4080.
    for (int k = 1; k < 16; ++k)
        events.push_back ({ 10 * k, on (61 + (k - 1) % 7) });
    events.push_back ({ 3500, on (62) });
    events.push_back ({ 4000, on (63) });
    rig.play (4100, events);

    EXPECT_EQ (rig.activeVoices(), 16);
    EXPECT_EQ (rig.p.padVoices.voices[0].note, 62);
    EXPECT_DOUBLE_EQ (rig.p.padVoices.voices[0].position, 600.0);
    const auto& stolen = rig.p.padVoices.voices[1];
    EXPECT_EQ (stolen.note, 63);
    // Note 63 plays chop 3.
    EXPECT_EQ (stolen.chop, 3);
    EXPECT_DOUBLE_EQ (stolen.position, 100.0); // restarted, the old sound gone at once
    EXPECT_EQ (stolen.level, 1.0f);
    EXPECT_EQ (stolen.releaseStep, 0.0f);
    EXPECT_DOUBLE_EQ (rig.p.padVoices.voices[2].position, 4080.0);
}

TEST (Pads, AuditionPlaysOneShotAtVelocity085)
{
    struct Case
    {
        PadMode padMode;
        bool velocitySwitch;
        float gain;
    };
    const Case cases[] = { { PadMode::gate, true, 0.85f },
                           { PadMode::loop, true, 0.85f },
                           { PadMode::oneShot, false, 1.0f } };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit (
            [&] (pl::Model& m)
            {
                m.padMode = c.padMode;
                m.velocity = c.velocitySwitch;
            });
        // Auditioning pad 3 sounds note 63 as a one-shot, at gain 0.85 with the velocity switch on
        // and 1.0 with it off. The request resets to -1 once consumed, and lastPad and the pad
        // meter record pad 3.
        rig.p.padAuditionRequest.store (3);
        rig.play (512);
        EXPECT_EQ (rig.p.padAuditionRequest.load(), -1);
        const auto* v = rig.voiceWithNote (63);
        ASSERT_NE (v, nullptr) << c.padMode;
        EXPECT_EQ (v->playMode, PadMode::oneShot) << c.padMode;
        EXPECT_FLOAT_EQ (v->gain, c.gain) << c.padMode;
        EXPECT_EQ (rig.p.lastPad.load(), 3);
        EXPECT_NEAR (rig.p.padMeters[3].load(), 0.9f, 1e-6f);
        // 6000 more samples outlast the chop, so even in loop mode the audition has ended.
        rig.play (6000);
        EXPECT_EQ (rig.activeVoices(), 0) << c.padMode; // ended by length, also in loop mode
    }

    // A pad beyond the chops, or a garbage index, is consumed without a voice.
    for (int request : { 8, 16, std::numeric_limits<int>::max() })
    {
        // Each of these requests is reset to -1 and starts no voice.
        rig.p.padAuditionRequest.store (request);
        rig.play (512);
        EXPECT_EQ (rig.p.padAuditionRequest.load(), -1) << request;
        EXPECT_EQ (rig.activeVoices(), 0) << request;
    }

    // In step mode the request waits for pads mode.
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    // In sequencer mode three 512-sample blocks pass with the request still pending. The first
    // block in pads mode consumes it and starts note 62.
    rig.p.padAuditionRequest.store (2);
    rig.play (1536);
    EXPECT_EQ (rig.p.padAuditionRequest.load(), 2);
    EXPECT_EQ (rig.activeVoices(), 0);
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::pads; });
    rig.play (512);
    EXPECT_EQ (rig.p.padAuditionRequest.load(), -1);
    EXPECT_NE (rig.voiceWithNote (62), nullptr);
}

TEST (Pads, MidiPositionsAreClampedToTheBlock)
{
    struct Case
    {
        int eventPosition;
        double positionAfterBlock; // output samples the voice played in the block
    };
    // The event position is clamped into the block. -5 and 0 play all 512 samples, 100 plays 412
    // and 511 plays 1. Positions at or past 512 still create the voice, but it plays none of this
    // block, which stays silent.
    const Case cases[] = { { -5, 512.0 }, { 0, 512.0 },  { 100, 412.0 },  { 511, 1.0 },
                           { 512, 0.0 },  { 1000, 0.0 }, { 1 << 30, 0.0 } };
    PadRig rig;
    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on (64), c.eventPosition);
        const auto out = rig.block (512, midi);
        EXPECT_TRUE (midi.isEmpty());
        const auto* v = rig.voiceWithNote (64);
        ASSERT_NE (v, nullptr) << c.eventPosition;
        EXPECT_DOUBLE_EQ (v->position, c.positionAfterBlock) << c.eventPosition;
        if (c.positionAfterBlock == 0.0)
        {
            EXPECT_EQ (out.getMagnitude (0, 512), 0.0f) << c.eventPosition;
        }
        rig.settle();
    }
}

TEST (Pads, OneNoteOffReleasesEveryHeldVoiceOfThatNote)
{
    struct Case
    {
        const char* name;
        PadMode padMode;
        bool choke;
        juce::MidiMessage release;
        bool released; // held cleared
        float firstStep, secondStep;
    };
    const float s30 = (float) releaseStep30ms, s4 = (float) releaseStep4ms;
    // One-shot voices ignore the release: after a choke, the older one-shot keeps its 4 ms fade.
    // In loop mode the note-off's 30 ms step replaces the choke fade on both voices.
    const Case cases[] = {
        { "gate", PadMode::gate, false, off (60), true, s30, s30 },
        { "loop after a choke", PadMode::loop, true, off (60), true, s30, s30 },
        { "note-on velocity 0", PadMode::gate, false, on (60, 0), true, s30, s30 },
        { "note-off on another channel", PadMode::loop, false, off (60, 9), true, s30, s30 },
        { "another note", PadMode::gate, false, off (61), false, 0.0f, 0.0f },
        { "one-shot", PadMode::oneShot, false, off (60), true, 0.0f, 0.0f },
        { "one-shot after a choke", PadMode::oneShot, true, off (60), true, s4, 0.0f },
    };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit (
            [&] (pl::Model& m)
            {
                m.padMode = c.padMode;
                m.choke = c.choke;
            });
        // Notes at 0 and 100 make two voices of note 60, and the case's message at 200 must reach
        // both. That message may be a note-on with velocity 0 or a note-off on channel 9; a
        // note-off for 61 touches neither voice.
        rig.play (512, { { 0, on (60) }, { 100, on (60) }, { 200, c.release } });
        std::vector<const PadVoice*> voices;
        for (const auto& v : rig.p.padVoices.voices)
            if (v.active && v.note == 60)
                voices.push_back (&v);
        ASSERT_EQ (voices.size(), 2u) << c.name;
        // The voice with the larger position started first, at sample 0.
        const auto* first = voices[0]->position > voices[1]->position ? voices[0] : voices[1];
        const auto* second = first == voices[0] ? voices[1] : voices[0];
        EXPECT_EQ (first->held, ! c.released) << c.name;
        EXPECT_EQ (second->held, ! c.released) << c.name;
        EXPECT_FLOAT_EQ (first->releaseStep, c.firstStep) << c.name;
        EXPECT_FLOAT_EQ (second->releaseStep, c.secondStep) << c.name;

        // Remaining voices are released and the settings reset before settle, so the next case
        // starts from one-shot without choke.
        rig.play (512, { { 0, off (60) } });
        rig.edit (
            [] (pl::Model& m)
            {
                m.padMode = PadMode::oneShot;
                m.choke = false;
            });
        rig.settle();
    }
}
