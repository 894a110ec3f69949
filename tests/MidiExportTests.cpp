// The contents of an exported MIDI file.
#include "ExportTestSupport.h"

using namespace testing_support::exports;

TEST (Export, MidiNotesFollowTheSteps)
{
    PlimoProcessor p;
    plainPattern (p, "MidiSteps");
    // Bank 1 gets one feature per step: gate on steps 1 and 7, stutter on 2, 5 and 7, mute on 3,
    // chop 15 on 4, tape stop on 5, and reverse with pitch and pan on 6.
    p.applyEdit (
        [] (pl::Model& m)
        {
            auto& b = m.banks[1];
            b[1].gate = true;
            b[2].stutter = 4;
            b[3].mute = true;
            b[4].chop = 15;
            b[5].tapeStop = true;
            b[5].stutter = 8; // a tape stop plays once
            b[6].reverse = true;
            b[6].pitch = 7.0f;
            b[6].pan = -1.0f;
            b[7].gate = true;
            b[7].stutter = 2;
        },
        false);
    p.hostBpm.store (120.0f);

    const auto midi = readMidi (p.exportMidi());
    // At 120 BPM a quarter note lasts 500000 microseconds, the only tempo event expected.
    EXPECT_EQ (midi.tempi, std::vector<int> { 500000 });
    EXPECT_EQ (midi.otherEvents, 0);

    std::vector<Note> expected;
    for (int i = 0; i < 16; ++i)
    {
        // Steps lie 240 ticks apart. The note number is 60 plus the step's chop, so step 4 with
        // chop 15 gives 75.
        const int on = i * 240;
        const int note = (i == 4 ? 15 : i) + 60;
        if (i == 3)
            continue;
        // Stutter 4 splits step 2 into four 60-tick notes of 57 ticks each (0.95 of 60). The gated
        // step 7 with stutter 2 gives two 120-tick notes held 60 ticks, half of each. Plain steps
        // last 228 ticks (0.95 of 240) and gated step 1 lasts 120. Step 5's stutter 8 is dropped
        // under its tape stop, and step 6's reverse, pitch and pan leave its note plain.
        if (i == 2)
            for (int j = 0; j < 4; ++j)
                expected.push_back ({ note, 100, on + j * 60, on + j * 60 + 57 });
        else if (i == 7)
            for (int j = 0; j < 2; ++j)
                expected.push_back ({ note, 100, on + j * 120, on + j * 120 + 60 });
        else
            expected.push_back ({ note, 100, on, on + (i == 1 ? 120 : 228) });
    }

    ASSERT_EQ (midi.notes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ (midi.notes[k].note, expected[k].note) << k;
        EXPECT_EQ (midi.notes[k].velocity, expected[k].velocity) << k;
        EXPECT_EQ (midi.notes[k].on, expected[k].on) << k;
        EXPECT_EQ (midi.notes[k].off, expected[k].off) << k;
    }
}

TEST (Export, MidiSwingDelaysTheOddSteps)
{
    PlimoProcessor p;
    plainPattern (p, "MidiSwing");
    setParameter (p, "swing", 0.6f);
    p.hostBpm.store (120.0f);

    const auto midi = readMidi (p.exportMidi());
    ASSERT_EQ (midi.notes.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        // Swing 0.6 moves every odd step 72 ticks late. Each note lasts 0.95 of the gap to the
        // next step's start, and the last step's gap ends at the loop end, 16 × 240 = 3840.
        const double start = i * 240 + (i % 2 == 1 ? 72 : 0);
        const double end = i == 15 ? 3840 : (i + 1) * 240 + ((i + 1) % 2 == 1 ? 72 : 0);
        EXPECT_EQ (midi.notes[(size_t) i].on, juce::roundToInt (start)) << i;
        EXPECT_EQ (midi.notes[(size_t) i].off, juce::roundToInt (start + 0.95 * (end - start))) << i;
    }
    EXPECT_EQ (midi.notes[0].off, 296);  // 0.95 of the 312 ticks up to the late step 1
    EXPECT_EQ (midi.notes[15].on, 3672); // the last step is late but still ends at the loop end
    EXPECT_EQ (midi.notes[15].off, 3832);
}

TEST (Export, MidiVelocityFollowsTheStepVolume)
{
    // Pairs of step volume in dB and exported velocity. 0 dB gives 100 and -6 dB gives 50. +6 dB
    // is capped at 127, and low volumes such as -40, -100 or -150 dB bottom out at 1 rather than
    // 0.
    const std::pair<float, int> cases[] = {
        { 0.0f, 100 },  { -6.0f, 50 }, { -24.0f, 6 }, { 6.0f, 127 }, { -100.0f, 1 },
        { -150.0f, 1 }, { -1.0f, 89 }, { 1.5f, 119 }, { -40.0f, 1 }, { -20.0f, 10 }
    };
    PlimoProcessor p;
    plainPattern (p, "MidiVelocity");
    p.applyEdit (
        [&] (pl::Model& m)
        {
            for (size_t i = 0; i < std::size (cases); ++i)
                m.banks[1][i].volume = cases[i].first;
            // numSteps is cut to the number of cases, so exactly ten notes are exported, one per
            // case.
            m.numSteps = (int) std::size (cases);
        },
        false);

    const auto midi = readMidi (p.exportMidi());
    ASSERT_EQ (midi.notes.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (midi.notes[i].velocity, cases[i].second) << cases[i].first << " dB";
}

TEST (Export, MidiTempoEventAndFileHeader)
{
    PlimoProcessor p;
    plainPattern (p, "MidiTempo");
    // 60000000 / 93.6 is 641025.6, and the tempo event must hold 641025.
    p.hostBpm.store (93.6f);
    const auto file = p.exportMidi();
    EXPECT_EQ (readMidi (file).tempi, std::vector<int> { 641025 });

    // Format 1, one track, 960 ticks per quarter note.
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_GE (data.getSize(), 14u);
    const uint8_t header[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0 };
    EXPECT_EQ (std::memcmp (data.getData(), header, sizeof (header)), 0);
}

TEST (Export, MutedBankHasOnlyTheTempoEvent)
{
    PlimoProcessor p;
    plainPattern (p, "MidiMuted");
    p.applyEdit (
        [] (pl::Model& m)
        {
            // With every step of bank 1 muted, the file keeps only the tempo event.
            for (auto& s : m.banks[1])
                s.mute = true;
        },
        false);
    const auto midi = readMidi (p.exportMidi());
    EXPECT_TRUE (midi.notes.empty());
    EXPECT_EQ (midi.tempi.size(), 1u);
    EXPECT_EQ (midi.otherEvents, 0);
}
