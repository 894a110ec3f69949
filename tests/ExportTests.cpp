// WAV and MIDI export: file names, MIDI contents, the rendered WAV, and how an export
// treats what already stands under its name.
#include "TestHelpers.h"
#include "UserFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// Spelled out here, so the processor's paths are checked against a fixed location and not against
// its own answer.
juce::File exportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents/VANTE-WORKS/PLIMO/Export");
}

// Takes the parameter's real value: convertTo0to1 maps it into the 0 to 1 range that
// setValueNotifyingHost expects. So -12 for salida means -12 itself, not a fraction of the range.
void setParameter (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A bank of 16 plain steps (chop i, no flags) and the given preset name.
void plainPattern (PlimoProcessor& p, const juce::String& name)
{
    // Division 1 with 16 steps gives a loop of 16 sixteenths. Bank 1 is replaced by a default bank
    // and made current, so the pattern does not depend on the processor's starting state.
    p.applyEdit ([name] (pl::Model& m) {
        m.division = 1;
        m.numSteps = 16;
        m.currentBank = 1;
        m.banks[1] = pl::makeDefaultBank();
        m.presetName = name;
    }, false);
}

// On and off are in ticks at 960 per quarter note, so a sixteenth is 240 ticks at any tempo.
struct Note
{
    int note = 0, velocity = 0;
    int on = 0, off = 0;
};

struct MidiContents
{
    std::vector<Note> notes;
    std::vector<int> tempi; // microseconds per quarter note of each tempo event
    // Counts every event that is not a note on, note off, tempo event or end of track. The tests
    // expect zero, which proves that steps with pitch, pan or reverse add nothing else to the
    // file.
    int otherEvents = 0;
};

// Checks the file's format with non-fatal EXPECTs as it reads. A file with no track returns empty
// contents, which the callers' size checks then fail.
MidiContents readMidi (const juce::File& file)
{
    MidiContents contents;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    EXPECT_TRUE (in.openedOk() && midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    EXPECT_EQ (midi.getNumTracks(), 1);
    if (midi.getNumTracks() < 1)
        return contents;

    juce::MidiMessageSequence track (*midi.getTrack (0));
    // Links each note on to its note off; this is what fills noteOffObject below.
    track.updateMatchedPairs();
    for (auto* event : track)
    {
        const auto& m = event->message;
        if (m.isNoteOn())
        {
            EXPECT_EQ (m.getRawData()[0], 0x90); // channel 1
            Note n;
            n.note = m.getNoteNumber();
            n.velocity = m.getVelocity();
            n.on = juce::roundToInt (m.getTimeStamp());
            EXPECT_NE (event->noteOffObject, nullptr);
            if (event->noteOffObject != nullptr)
            {
                const auto& off = event->noteOffObject->message;
                EXPECT_EQ (off.getRawData()[0], 0x80);
                // Note offs must be real 0x80 messages with velocity 0, not note ons of velocity
                // 0.
                EXPECT_EQ (off.getRawData()[2], 0);
                n.off = juce::roundToInt (off.getTimeStamp());
            }
            contents.notes.push_back (n);
        }
        else if (m.isTempoMetaEvent())
        {
            // The three data bytes are read as one big-endian number, so 120 BPM reads as 500000.
            EXPECT_EQ (m.getTimeStamp(), 0.0);
            const auto* d = m.getMetaEventData();
            contents.tempi.push_back ((d[0] << 16) | (d[1] << 8) | d[2]);
        }
        else if (! m.isNoteOff() && ! m.isEndOfTrackMetaEvent())
        {
            ++contents.otherEvents;
        }
    }
    return contents;
}

// Runs the processor on a steady input until one loop of 16 sixteenth steps at 120 BPM
// (96000 samples at 48 kHz) has been captured and plays: it completes at the first
// boundary and plays from the second (rendered this fast, that boundary waits for the
// analysis thread).
void captureOneLoop (PlimoProcessor& p)
{
    // 400 blocks of 512 samples make 204800 samples. That is past the second boundary at 192000,
    // where the captured loop starts to play.
    p.applyEdit ([] (pl::Model& m) { m.live = true; m.numSteps = 16; m.division = 1; }, false);
    p.prepareToPlay (48000.0, 512);
    int phase = 0;
    testing_support::processBlocks (p, 400, 512, [&] (juce::AudioBuffer<float>& b, int) {
        for (int i = 0; i < b.getNumSamples(); ++i, ++phase)
        {
            // A sine switched on and off every 3000 samples, with the right channel inverted, so
            // the capture has onsets and its two channels differ.
            const float v = 0.5f * std::sin ((float) phase * 0.05f) * (float) ((phase / 3000) % 2);
            b.setSample (0, i, v);
            b.setSample (1, i, -v);
        }
    });
    // A failed ASSERT here returns only from this helper, and the calling test goes on.
    ASSERT_TRUE (p.loopCaptured.load());
}

std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // With true, createReaderFor deletes the stream when it cannot read it and returns null;
    // callers check for null before use.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

void writeJunk (const juce::File& file, size_t bytes)
{
    // Also removes a folder left under the name. The parent is created so the write succeeds even
    // after the export folder was deleted.
    file.deleteRecursively();
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock junk (bytes);
    junk.fillWith ('Z');
    ASSERT_TRUE (file.replaceWithData (junk.getData(), junk.getSize()));
}

// Keeps a file from being deleted while it lives: a read-only folder stops a normal user,
// the immutable attribute stops root. ok is false when neither could be set.
struct Undeletable
{
    explicit Undeletable (const juce::File& f) : file (f)
    {
        // A read-only parent folder stops a non-root user but not root, so root uses chattr +i
        // instead, with its error output silenced. ok is then true only if chattr succeeded.
        if (geteuid() != 0)
            ok = file.getParentDirectory().setReadOnly (true);
        else
            ok = asRoot = std::system (("chattr +i " + file.getFullPathName().quoted() + " 2>/dev/null").toRawUTF8()) == 0;
    }

    ~Undeletable()
    {
        // Undoes whichever lock the constructor set, so the file can be removed again afterwards.
        if (asRoot)
            std::system (("chattr -i " + file.getFullPathName().quoted()).toRawUTF8());
        else if (ok)
            file.getParentDirectory().setReadOnly (false);
    }

    juce::File file;
    bool ok = false, asRoot = false;
};
} // namespace

//==============================================================================
TEST (Export, UserFolderIsCreatedInsideDocuments)
{
    // Deletes the whole tree first, so getUserFolder has to create the folders.
    const auto documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents");
    documents.getChildFile ("VANTE-WORKS").deleteRecursively();

    const auto folder = getUserFolder();
    EXPECT_EQ (folder, documents.getChildFile ("VANTE-WORKS").getChildFile ("PLIMO"));
    EXPECT_TRUE (folder.isDirectory());

    PlimoProcessor p;
    // By the time getExportFolder returns, Export exists inside the user folder.
    EXPECT_EQ (p.getExportFolder(), folder.getChildFile ("Export"));
    EXPECT_TRUE (folder.getChildFile ("Export").isDirectory());
}

TEST (Export, FileNamesReplaceUnsafeCharactersAndRoundTheTempoHalfToEven)
{
    struct Case
    {
        const char* preset;
        float bpm;
        const char* expected;
    };
    // Unsafe characters and spaces become underscores, while & and multi-byte UTF-8 letters stay.
    // Half-way tempi round to even: 120.5 gives 120 and 121.5 gives 122. 93.6 gives 94 and 299.7
    // gives 300.
    const Case cases[] = {
        { "Init", 120.0f, "PLIMO_Init_120BPM.mid" },
        { "Trap #47", 93.6f, "PLIMO_Trap__47_94BPM.mid" },
        { "a/b\\c:d*e?f\"g<h>i|j#k l", 120.0f, "PLIMO_a_b_c_d_e_f_g_h_i_j_k_l_120BPM.mid" },
        { "  //", 120.0f, "PLIMO______120BPM.mid" },
        { "R&B \xc3\x91o\xc3\xb1o", 100.0f, "PLIMO_R&B_\xc3\x91o\xc3\xb1o_100BPM.mid" },
        { "Half", 120.5f, "PLIMO_Half_120BPM.mid" },
        { "Half", 121.5f, "PLIMO_Half_122BPM.mid" },
        { "Half", 120.49f, "PLIMO_Half_120BPM.mid" },
        { "Slow", 30.0f, "PLIMO_Slow_30BPM.mid" },
        { "Fast", 299.7f, "PLIMO_Fast_300BPM.mid" },
    };

    PlimoProcessor p;
    for (const auto& c : cases)
    {
        const juce::String preset = juce::String::fromUTF8 (c.preset);
        p.applyEdit ([preset] (pl::Model& m) { m.presetName = preset; }, false);
        p.hostBpm.store (c.bpm);
        const auto file = p.exportMidi();
        EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 (c.expected)) << c.preset << " at " << c.bpm;
        EXPECT_EQ (file.getParentDirectory(), exportFolder());
        EXPECT_TRUE (file.existsAsFile());
    }
}

//==============================================================================
TEST (Export, MidiNotesFollowTheSteps)
{
    PlimoProcessor p;
    plainPattern (p, "MidiSteps");
    // Steps 1 to 7 each change one thing from a plain step; the steps from 8 on stay plain.
    p.applyEdit ([] (pl::Model& m) {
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
    }, false);
    p.hostBpm.store (120.0f);

    const auto midi = readMidi (p.exportMidi());
    // At 120 BPM a quarter note is 500000 microseconds. No other event shows that reverse, pitch
    // and pan leave no trace in the file.
    EXPECT_EQ (midi.tempi, std::vector<int> { 500000 });
    EXPECT_EQ (midi.otherEvents, 0);

    std::vector<Note> expected;
    for (int i = 0; i < 16; ++i)
    {
        // A sixteenth is 240 ticks.
        const int on = i * 240;
        // The note number is the step's chop plus 60: step 4's chop 15 gives 75, and every other
        // step i gives 60 + i.
        const int note = (i == 4 ? 15 : i) + 60;
        // The muted step 3 has no note.
        if (i == 3)
            continue;
        // Stutter 4 splits step 2 into four 60-tick repeats held 57 ticks each, 0.95 of a slot.
        // Gate with stutter 2 on step 7 gives two 120-tick repeats held 60 ticks each, half a
        // slot. A plain note holds 228, 0.95 of 240; step 1's gate halves it to 120. The
        // tape-stop, reverse and pitch steps come out as plain notes.
        if (i == 2)
            for (int j = 0; j < 4; ++j)
                expected.push_back ({ note, 100, on + j * 60, on + j * 60 + 57 });
        else if (i == 7)
            for (int j = 0; j < 2; ++j)
                expected.push_back ({ note, 100, on + j * 120, on + j * 120 + 60 });
        else
            expected.push_back ({ note, 100, on, on + (i == 1 ? 120 : 228) });
    }

    // ASSERT on the count first, so the loop below never reads past either vector.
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
    // Swing 0.6 delays each odd step by 72 ticks, 0.3 of a sixteenth. Each note lasts 0.95 of the
    // way to the next onset.
    setParameter (p, "swing", 0.6f);
    p.hostBpm.store (120.0f);

    const auto midi = readMidi (p.exportMidi());
    ASSERT_EQ (midi.notes.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        // Step 15 starts at 3600 + 72 = 3672 and ends at the loop end of 3840, so its note lasts
        // round(0.95 × 168) = round(159.6) = 160 ticks.
        const double start = i * 240 + (i % 2 == 1 ? 72 : 0);
        const double end = i == 15 ? 3840 : (i + 1) * 240 + ((i + 1) % 2 == 1 ? 72 : 0);
        EXPECT_EQ (midi.notes[(size_t) i].on, juce::roundToInt (start)) << i;
        EXPECT_EQ (midi.notes[(size_t) i].off, juce::roundToInt (start + 0.95 * (end - start))) << i;
    }
    EXPECT_EQ (midi.notes[0].off, 296);   // 0.95 of the 312 ticks up to the late step 1
    EXPECT_EQ (midi.notes[15].on, 3672);  // the last step is late but still ends at the loop end
    EXPECT_EQ (midi.notes[15].off, 3832);
}

TEST (Export, MidiVelocityFollowsTheStepVolume)
{
    // Velocity is 100 times the step volume's gain, rounded and kept within 1 to 127. -6 dB gives
    // 100 × 0.501 = 50. +6 dB would give 200 and is clamped to 127. -100 dB would give 0 and is
    // raised to 1, so no note has velocity 0.
    const std::pair<float, int> cases[] = { { 0.0f, 100 }, { -6.0f, 50 }, { -24.0f, 6 }, { 6.0f, 127 },
                                            { -100.0f, 1 }, { -150.0f, 1 }, { -1.0f, 89 }, { 1.5f, 119 },
                                            { -40.0f, 1 }, { -20.0f, 10 } };
    PlimoProcessor p;
    plainPattern (p, "MidiVelocity");
    p.applyEdit ([&] (pl::Model& m) {
        for (size_t i = 0; i < std::size (cases); ++i)
            m.banks[1][i].volume = cases[i].first;
        // One step per case, so exactly ten notes come out, in case order.
        m.numSteps = (int) std::size (cases);
    }, false);

    const auto midi = readMidi (p.exportMidi());
    ASSERT_EQ (midi.notes.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (midi.notes[i].velocity, cases[i].second) << cases[i].first << " dB";
}

TEST (Export, MidiTempoEventAndFileHeader)
{
    PlimoProcessor p;
    plainPattern (p, "MidiTempo");
    p.hostBpm.store (93.6f);
    const auto file = p.exportMidi();
    // 60,000,000 / 93.6 is about 641025.6, and the file holds 641025, so the microsecond count is
    // truncated, not rounded.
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
    p.applyEdit ([] (pl::Model& m) {
        for (auto& s : m.banks[1])
            s.mute = true;
    }, false);
    // With every step muted, the track still carries its one tempo event and nothing else.
    const auto midi = readMidi (p.exportMidi());
    EXPECT_TRUE (midi.notes.empty());
    EXPECT_EQ (midi.tempi.size(), 1u);
    EXPECT_EQ (midi.otherEvents, 0);
}

//==============================================================================
TEST (Export, WavWithoutSourceIsAnEmptyFile)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    // exportWav reports that it had nothing to render by returning a File with an empty path.
    EXPECT_EQ (p.exportWav().getFullPathName(), juce::String()); // live, nothing captured yet

    p.applyEdit ([] (pl::Model& m) { m.live = false; }, false);
    EXPECT_EQ (p.exportWav().getFullPathName(), juce::String()); // file source, no file
}

TEST (Export, WavHoldsTwoLoopsInTheOutputFormat)
{
    PlimoProcessor p;
    captureOneLoop (p);
    p.applyEdit ([] (pl::Model& m) { m.presetName = "WavFormat"; }, false);

    const auto file = p.exportWav();
    EXPECT_EQ (file.getFileName(), "PLIMO_WavFormat_120BPM.wav");
    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr);
    // Two loops: 2 × 96000 samples.
    EXPECT_EQ (reader->lengthInSamples, 192000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST (Export, WavAppliesTheOutputGainButNotTheMix)
{
    PlimoProcessor p;
    captureOneLoop (p);
    p.applyEdit ([] (pl::Model& m) {
        m.presetName = "WavGain";
        // The default bank makes the pattern identical for both exports, so only the parameters
        // differ between them.
        m.banks[(size_t) m.currentBank] = pl::makeDefaultBank();
    }, false);

    auto read = [] (const juce::File& f) {
        auto reader = readWav (f);
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto loud = read (p.exportWav());
    setParameter (p, "salida", -12.0f);
    // Setting mix to 0 must leave the file unchanged, while -12 output gain scales every sample by
    // about 0.251.
    setParameter (p, "mix", 0.0f);
    const auto quiet = read (p.exportWav());

    ASSERT_EQ (loud.getNumSamples(), 192000);
    ASSERT_EQ (quiet.getNumSamples(), 192000);
    // Guards against a silent export, which would pass the comparison below without proving
    // anything.
    EXPECT_GT (loud.getMagnitude (0, 0, loud.getNumSamples()), 0.05f);

    const float gain = juce::Decibels::decibelsToGain (-12.0f);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (quiet.getSample (ch, i) - gain * loud.getSample (ch, i)));
    // The 1e-5 bound leaves room for the 24-bit rounding of both files.
    EXPECT_LT (worst, 1.0e-5f);
}

// The export runs playback's own chain: two loops rendered through the processor from
// the start of the song sound exactly like the exported file (to its 24-bit precision),
// once the 30 ms ramps of playback's first block have settled.
TEST (Export, WavEqualsPlaybackOfTheSameLoops)
{
    testing_support::TempFolder folder;
    juce::AudioBuffer<float> audio (2, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Full level for the first 2500 of every 6000 samples, a sixteenth at 120 BPM, and 0.2 for
        // the rest, with a different sine on each channel.
        const float burst = (i % 6000) < 2500 ? 1.0f : 0.2f;
        audio.setSample (0, i, 0.6f * burst * std::sin ((float) i * 0.031f));
        audio.setSample (1, i, 0.5f * burst * std::sin ((float) i * 0.047f + 1.0f));
    }
    const auto source = testing_support::writeWav (folder.file ("render 120BPM.wav"), audio, 48000.0);

    auto setUp = [&source] (PlimoProcessor& p)
    {
        ASSERT_TRUE (p.loadFile (source));
        p.loadPreset (4); // "Trap Rolls": ratchets, reverse, gates, pitch
        // The loaded file, not live capture, is the source, so both processors play the same
        // audio.
        p.applyEdit ([] (pl::Model& m) { m.live = false; }, false);
        setParameter (p, "espacio", 0.4f);
        setParameter (p, "salida", -3.0f);
        setParameter (p, "swing", 0.3f);
        setParameter (p, "human", 0.5f);
        p.prepareToPlay (48000.0, 512);
    };

    // Both processors get the same setup, so any difference comes from export against playback.
    PlimoProcessor exporter;
    setUp (exporter);
    auto reader = readWav (exporter.exportWav());
    ASSERT_NE (reader, nullptr);
    const int total = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> exported (2, total);
    reader->read (&exported, 0, total, 0, true, true);

    PlimoProcessor player;
    setUp (player);
    testing_support::FakePlayHead head;
    player.setPlayHead (&head);
    const double samplesPerBeat = 48000.0 * 60.0 / 120.0;
    juce::AudioBuffer<float> played (2, total), block (2, 512);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < total; offset += 512)
    {
        const int n = std::min (512, total - offset);
        // The input is cleared to silence, so only the loaded file can reach the output. The last
        // block is shortened when total is not a multiple of 512.
        block.setSize (2, n, false, false, true);
        block.clear();
        // The song position in beats is the block's sample offset divided by 24000 samples per
        // beat.
        head.set (120.0, true, offset / samplesPerBeat);
        player.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            played.copyFrom (ch, offset, block, ch, 0, n);
    }
    player.setPlayHead (nullptr);

    ASSERT_GT (exported.getMagnitude (0, total), 0.05f);
    // 0.03 × 48000 = 1440 samples are skipped for the ramps.
    const int settled = (int) (0.03 * 48000.0);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < total; ++i)
            worst = std::max (worst, std::abs (exported.getSample (ch, i) - played.getSample (ch, i)));
    // 1 / 2^22 is two steps of 24-bit precision, whose step is 1 / 2^23.
    EXPECT_LE (worst, 1.0f / (float) (1 << 22));
}

//==============================================================================
TEST (Export, AnOlderLongerExportIsReplacedNotAppended)
{
    PlimoProcessor p;
    plainPattern (p, "Replace");
    p.hostBpm.store (120.0f);
    const auto midiTarget = exportFolder().getChildFile ("PLIMO_Replace_120BPM.mid");
    // 100000 bytes of junk: an export under 2000 bytes must have replaced it, not appended to it.
    writeJunk (midiTarget, 100000);

    const auto midi = p.exportMidi();
    EXPECT_EQ (midi, midiTarget);
    EXPECT_LT (midi.getSize(), 2000);
    EXPECT_EQ (readMidi (midi).notes.size(), 16u);

    captureOneLoop (p);
    const auto wavTarget = exportFolder().getChildFile ("PLIMO_Replace_120BPM.wav");
    writeJunk (wavTarget, 3000000);

    const auto wav = p.exportWav();
    EXPECT_EQ (wav, wavTarget);
    // Two loops of 96000 stereo frames at 3 bytes a sample is 192000 × 6 bytes, plus room for a
    // header.
    EXPECT_LT (wav.getSize(), 192000 * 6 + 200);
    auto reader = readWav (wav);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 192000);
}

TEST (Export, AnOldExportThatCannotBeRemovedIsNeitherAppendedToNorReported)
{
    PlimoProcessor p;
    plainPattern (p, "Locked");
    captureOneLoop (p);

    for (const char* name : { "PLIMO_Locked_120BPM.mid", "PLIMO_Locked_120BPM.wav" })
    {
        const auto target = exportFolder().getChildFile (name);
        writeJunk (target, 5000);
        // If neither lock can be set, the whole test is skipped, including the WAV case.
        Undeletable lock (target);
        if (! lock.ok)
            GTEST_SKIP() << "cannot make a file undeletable here";

        const auto result = juce::String (name).endsWith (".mid") ? p.exportMidi() : p.exportWav();
        // The locked name must not come back, and whatever path does come back must not exist.
        EXPECT_NE (result, target) << name;
        EXPECT_FALSE (result.existsAsFile()) << name;
        EXPECT_EQ (target.getSize(), 5000) << name; // the old content, untouched
    }
}

TEST (Export, SomethingUndeletableUnderTheNameIsNotReportedAsTheExport)
{
    PlimoProcessor p;
    plainPattern (p, "Stale");
    captureOneLoop (p);

    for (const char* name : { "PLIMO_Stale_120BPM.mid", "PLIMO_Stale_120BPM.wav" })
    {
        // A folder with content cannot be removed like a file.
        const auto target = exportFolder().getChildFile (name);
        // Clears leftovers from an earlier run first.
        target.deleteRecursively();
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (target.getChildFile ("keep.txt").create());

        const auto result = juce::String (name).endsWith (".mid") ? p.exportMidi() : p.exportWav();
        EXPECT_FALSE (result.existsAsFile()) << name;
        EXPECT_TRUE (target.isDirectory());
        // Its one child is still there, so the export did not empty the folder to take its name.
        EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        target.deleteRecursively();
    }
}

TEST (Export, WithoutAnExportFolderNothingIsWritten)
{
    PlimoProcessor p;
    plainPattern (p, "NoFolder");
    const auto folder = exportFolder();
    folder.deleteRecursively();
    // Makes sure the user folder exists, so a plain file can sit where Export belongs.
    getUserFolder();
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    const auto file = p.exportMidi();
    EXPECT_FALSE (file.existsAsFile());
    // The returned name is the one the export would have had, even though nothing was written.
    EXPECT_EQ (file.getFileName(), "PLIMO_NoFolder_120BPM.mid");
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");

    folder.deleteFile();
    // Once the plain file is removed, the export creates its folder again and writes.
    EXPECT_TRUE (p.exportMidi().existsAsFile());
}
