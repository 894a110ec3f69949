// The module's audio thread as a DAW drives it: JUCE's VST3 hosting calls the module's
// process on a thread of its own, with blocks of changing sizes, automation, bypass
// toggles, transport jumps and, in pads mode, MIDI notes. Neither the module (our engine
// and JUCE's wrapper around it) nor the hosting allocates or frees there. Locks are
// counted and recorded (the test's XML output): JUCE's wrapper takes the processor's
// callback lock on every block, and its parameters' listener locks on every change; the
// hosting's MIDI event lists lock on every call.
#include "AudioThreadCounters.h"
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace host_support;
namespace counters = audio_thread_counters;

namespace
{
// [audio] Set and read on the audio thread only.
struct Transport : juce::AudioPlayHead
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }
};

// What one host block carries besides its audio.
struct BlockPlan
{
    int samples = 512;
    bool automate = false;   // one of the eight parameters moves
    bool bypassed = false;   // the host's Bypass parameter is on
    bool hostBypass = false; // the host bypasses through processBlockBypassed
    bool playing = true;     // transport running
    double jumpBeats = 0.0;  // transport jump before the block
    bool notes = false;      // a note-on and a note-off for the pads
};

// The first blocks on a new audio thread allocate once, outside the module's own doing:
// JUCE's hosting grows its channel lists on its first block, and the C library makes the
// module's thread-local storage (JUCE's wrapper keeps a flag there) on the thread's first
// parameter change, as glibc does for every library loaded with dlopen.
constexpr int warmUpBlocks = 2;
constexpr int steadyBlocks = 200; // 512-sample blocks at 120 BPM: the one-beat loop is captured
constexpr int totalBlocks = 800;  // after the warm-up

BlockPlan planFor (int b, bool withNotes)
{
    BlockPlan plan;
    plan.notes = withNotes;
    if (b < 0)
    {
        plan.automate = b == -1;
        return plan;
    }
    if (b < steadyBlocks)
        return plan;
    static constexpr int sizes[] = { 512, 1, 333, 64, 511, 7, 256, 480, 128, 2 };
    plan.samples = sizes[b % (int) std::size (sizes)];
    plan.automate = b % 3 != 0;
    plan.bypassed = (b / 40) % 4 == 3;
    plan.hostBypass = b % 53 == 0;
    plan.playing = b % 150 < 140;
    if (b % 97 == 0)
        plan.jumpBeats = -2.5;
    else if (b % 131 == 0)
        plan.jumpBeats = 13.25;
    return plan;
}

struct Figures
{
    counters::Counts warmUp; // the warm-up blocks
    counters::Counts blocks; // every block after them
    // The module's own locks in one block, by the number of parameter changes it carries.
    long moduleLocksMin[3] = { 1L << 30, 1L << 30, 1L << 30 };
    long moduleLocksMax[3] = {};
    long hostLocksMax = 0; // the hosting's locks in one block
    bool finite = true;
    float loudest = 0.0f; // after the loop is captured, outside bypass
};

// Runs the warm-up and the whole plan on an audio thread of its own, counting inside
// each process call.
Figures runOnAudioThread (juce::AudioPluginInstance& instance, bool withNotes)
{
    Figures figures;
    std::thread audio (
        [&]
        {
            Transport transport;
            instance.setPlayHead (&transport);
            auto& params = instance.getParameters();
            juce::AudioBuffer<float> storage (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            int sample = 0;
            bool bypassed = false, hostBypassed = false;
            counters::reset();
            for (int b = -warmUpBlocks; b < totalBlocks; ++b)
            {
                if (b == 0)
                {
                    figures.warmUp = counters::read();
                    counters::reset();
                }
                const auto plan = planFor (b, withNotes);
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, plan.samples);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < plan.samples; ++i)
                        buffer.setSample (ch, i,
                                          0.3f * std::sin (0.05f * (float) (sample + i))
                                              + ((sample + i) % 997 == 0 ? 0.6f : 0.0f));
                midi.clear();
                if (plan.notes)
                {
                    const int at = (b + warmUpBlocks) % plan.samples;
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (b & 15), (juce::uint8) 100), at);
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60 + ((b + 5) & 15)), (at * 7) % plan.samples);
                }
                if (plan.automate)
                    params[(b & 7)]->setValue (0.5f + 0.45f * std::sin (0.1f * (float) b));
                if (plan.bypassed != bypassed)
                    params[8]->setValue (plan.bypassed ? 1.0f : 0.0f);
                // The host's own bypass sets its Bypass parameter, and clears it on the next block.
                const int changes =
                    (plan.automate ? 1 : 0) + (plan.bypassed != bypassed || plan.hostBypass || hostBypassed ? 1 : 0);
                bypassed = plan.bypassed;
                hostBypassed = plan.hostBypass;
                transport.ppq += plan.jumpBeats;
                transport.playing = plan.playing;

                const auto before = counters::read();
                {
                    const counters::Scope scope;
                    if (plan.hostBypass)
                        instance.processBlockBypassed (buffer, midi);
                    else
                        instance.processBlock (buffer, midi);
                }
                const auto after = counters::read();
                const long moduleLocks = after.moduleLocks - before.moduleLocks;
                figures.moduleLocksMin[changes] = std::min (figures.moduleLocksMin[changes], moduleLocks);
                figures.moduleLocksMax[changes] = std::max (figures.moduleLocksMax[changes], moduleLocks);
                figures.hostLocksMax = std::max (figures.hostLocksMax, after.locks - before.locks - moduleLocks);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < plan.samples; ++i)
                    {
                        const float v = buffer.getSample (ch, i);
                        figures.finite = figures.finite && std::isfinite (v);
                        if (b >= steadyBlocks && ! plan.bypassed)
                            figures.loudest = std::max (figures.loudest, std::abs (v));
                    }
                if (plan.playing)
                    transport.ppq += plan.samples / 24000.0;
                sample += plan.samples;
            }
            figures.blocks = counters::read();
            instance.setPlayHead (nullptr);
        });
    audio.join();
    return figures;
}

// Restores the instance's own state with some of the model's properties changed, as a
// project saved in that configuration would.
void restoreWithModel (juce::AudioPluginInstance& instance, const juce::StringPairArray& changes)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto chunk = componentChunk (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    auto* model = xml->getChildByName ("PLIMO");
    ASSERT_NE (model, nullptr);
    for (const auto& key : changes.getAllKeys())
        model->setAttribute (key, changes[key]);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    const auto block = hostStateWith (edited);
    instance.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (HostAudioThread, CountersSeeTheModulesHeapAndLockCalls)
{
    // A state save allocates, frees and locks inside the module: its calls reach this
    // program's counters, and its locks are told apart from the hosting's.
    Vst3Module module;
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (counters::attributeLocksTo ("/PLIMO.so"));
    juce::MemoryBlock state;
    counters::reset();
    {
        const counters::Scope scope;
        instance->getStateInformation (state);
    }
    const auto counts = counters::read();
    EXPECT_GT (state.getSize(), 0u);
    EXPECT_GT (counts.allocations, 0);
    EXPECT_GT (counts.frees, 0);
    EXPECT_GT (counts.moduleLocks, 0);
    EXPECT_GE (counts.locks, counts.moduleLocks);
}

TEST (HostAudioThread, ProcessNeitherAllocatesNorFrees)
{
    struct Case
    {
        const char* what;
        const char* mode;
        bool notes;
    };
    const Case cases[] = { { "step", "0", false }, { "pads", "1", true } };
    for (const auto& c : cases)
    {
        Vst3Module module;
        auto instance = module.create();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (counters::attributeLocksTo ("/PLIMO.so"));
        juce::StringPairArray model;
        model.set ("mode", c.mode);
        model.set ("steps", "4");
        model.set ("pmode", "1"); // gate: note-offs end the pads
        restoreWithModel (*instance, model);
        prepare (*instance);

        const auto f = runOnAudioThread (*instance, c.notes);
        instance->releaseResources();

        EXPECT_EQ (f.blocks.allocations, 0) << c.what;
        EXPECT_EQ (f.blocks.frees, 0) << c.what;
        EXPECT_TRUE (f.finite) << c.what;
        EXPECT_GT (f.loudest, 0.01f) << c.what;
        // The callback lock, once a block: JUCE's design, uncontended while nothing else
        // holds the processor's callback lock.
        EXPECT_EQ (f.moduleLocksMin[0], 1) << c.what;
        EXPECT_EQ (f.moduleLocksMax[0], 1) << c.what;

        const juce::String key (c.what);
        RecordProperty ((key + "_warm_up_allocations").toStdString(), (int) f.warmUp.allocations);
        RecordProperty ((key + "_warm_up_frees").toStdString(), (int) f.warmUp.frees);
        RecordProperty ((key + "_allocations").toStdString(), (int) f.blocks.allocations);
        RecordProperty ((key + "_frees").toStdString(), (int) f.blocks.frees);
        RecordProperty ((key + "_locks").toStdString(), (int) f.blocks.locks);
        RecordProperty ((key + "_module_locks").toStdString(), (int) f.blocks.moduleLocks);
        for (int changes = 0; changes < 3; ++changes)
            RecordProperty ((key + "_module_locks_per_block_with_" + juce::String (changes) + "_changes").toStdString(),
                            (juce::String (f.moduleLocksMin[changes]) + ".." + juce::String (f.moduleLocksMax[changes]))
                                .toStdString());
        RecordProperty ((key + "_host_locks_per_block_max").toStdString(), (int) f.hostLocksMax);
    }
}
