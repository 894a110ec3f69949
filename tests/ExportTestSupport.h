#pragma once

// The export folder, patterns, a captured loop and file readers shared by the export tests.
#include "TestHelpers.h"
#include "files/UserFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace testing_support::exports
{
inline juce::File exportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Documents/VANTE-WORKS/PLIMO/Export");
}

inline void setParameter (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A bank of 16 plain steps (chop i, no flags) and the given preset name.
inline void plainPattern (PlimoProcessor& p, const juce::String& name)
{
    p.applyEdit (
        [name] (pl::Model& m)
        {
            m.division = 1;
            m.numSteps = 16;
            m.currentBank = 1;
            m.banks[1] = pl::makeDefaultBank();
            m.presetName = name;
        },
        false);
}

struct Note
{
    int note = 0, velocity = 0;
    int on = 0, off = 0;
};

struct MidiContents
{
    std::vector<Note> notes;
    std::vector<int> tempi; // microseconds per quarter note of each tempo event
    int otherEvents = 0;
};

inline MidiContents readMidi (const juce::File& file)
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
                EXPECT_EQ (off.getRawData()[2], 0);
                n.off = juce::roundToInt (off.getTimeStamp());
            }
            contents.notes.push_back (n);
        }
        else if (m.isTempoMetaEvent())
        {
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
inline void captureOneLoop (PlimoProcessor& p)
{
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.live = true;
            m.numSteps = 16;
            m.division = 1;
        },
        false);
    p.prepareToPlay (48000.0, 512);
    int phase = 0;
    testing_support::processBlocks (p, 400, 512,
                                    [&] (juce::AudioBuffer<float>& b, int)
                                    {
                                        for (int i = 0; i < b.getNumSamples(); ++i, ++phase)
                                        {
                                            const float v =
                                                0.5f * std::sin ((float) phase * 0.05f) * (float) ((phase / 3000) % 2);
                                            b.setSample (0, i, v);
                                            b.setSample (1, i, -v);
                                        }
                                    });
    ASSERT_TRUE (p.loopCaptured.load());
}

inline std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

inline void writeJunk (const juce::File& file, size_t bytes)
{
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
        if (geteuid() != 0)
            ok = file.getParentDirectory().setReadOnly (true);
        else
            ok = asRoot =
                std::system (("chattr +i " + file.getFullPathName().quoted() + " 2>/dev/null").toRawUTF8()) == 0;
    }

    ~Undeletable()
    {
        if (asRoot)
            std::system (("chattr -i " + file.getFullPathName().quoted()).toRawUTF8());
        else if (ok)
            file.getParentDirectory().setReadOnly (false);
    }

    juce::File file;
    bool ok = false, asRoot = false;
};
} // namespace testing_support::exports
