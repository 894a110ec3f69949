// Stored step and pad volumes beyond the step knob's +6 dB, as a damaged or hand-edited
// project may hold them: they play as +6 dB, and the project keeps them as stored.
#include "ProcessBlockTestSupport.h"
#include "StateTestSupport.h"

#include <vector>

using namespace testing_support::process_block;

namespace
{
// The state of a processor set up in mode, every step and pad of it at volumeDb.
juce::MemoryBlock stateWithVolume (PlayMode mode, float espacio, float volumeDb)
{
    PlimoProcessor source;
    configure (source, mode, 4, 1);
    setParam (source, "espacio", espacio);
    setParam (source, "mix", 1.0f);
    setParam (source, "salida", 0.0f);
    source.applyEdit (
        [&] (pl::Model& m)
        {
            for (auto& step : m.banks[0])
                step.volume = volumeDb;
            for (auto& pad : m.pads)
                pad.volume = volumeDb;
        },
        false);
    return testing_support::state::save (source);
}

// Restores the state, captures a loop and plays three more, with notes in pads mode; the
// output's left channel.
std::vector<float> playRestored (const juce::MemoryBlock& state, HostRig& rig)
{
    testing_support::state::restore (rig.p, state);
    std::vector<float> out;
    if (! rig.runUntilCaptured (100000))
        return out;
    for (int b = 0; b < 150; ++b)
    {
        rig.head.set (rig.bpm, true, (double) rig.position / rig.samplesPerBeat());
        juce::AudioBuffer<float> buffer (2, 480);
        for (int i = 0; i < 480; ++i)
            buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.25f);
        juce::MidiBuffer midi;
        if (b % 20 == 0)
            for (int k = 0; k < 4; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 127), k * 50);
        rig.p.processBlock (buffer, midi);
        rig.analysis.answer();
        rig.position += 480;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
    }
    return out;
}

float peakOf (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::isfinite (v) ? std::max (m, std::abs (v)) : std::numeric_limits<float>::infinity();
    return m;
}
} // namespace

TEST (ProcessBlock, StoredVolumesAboveTheKnobPlayAsItsTop)
{
    struct Volume
    {
        const char* what;
        float dB;
        float restoredAs; // what the state reader makes of it
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Volume volumes[] = {
        { "+7 dB", 7.0f, 7.0f },
        { "+50 dB", 50.0f, 50.0f },
        { "+200 dB", 200.0f, 200.0f },
        { "1e30 dB", 1.0e30f, 1.0e30f },
        // A non-finite stored value falls back to the default.
        { "+inf", inf, 0.0f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (PlayMode mode : { PlayMode::sequencer, PlayMode::pads })
    {
        for (float espacio : { 0.0f, 0.5f })
        {
            HostRig top;
            const auto atTop = playRestored (stateWithVolume (mode, espacio, 6.0f), top);
            ASSERT_FALSE (atTop.empty());
            const float topPeak = peakOf (atTop);
            ASSERT_GT (topPeak, 0.05f) << mode; // the pattern or the pads played
            ASSERT_LT (topPeak, 4.0f) << mode;

            for (const auto& v : volumes)
            {
                SCOPED_TRACE (testing::Message() << v.what << ", mode " << (int) mode << ", espacio " << espacio);
                HostRig rig;
                const auto out = playRestored (stateWithVolume (mode, espacio, v.dB), rig);
                ASSERT_FALSE (out.empty());

                // Kept as stored, so the next save loses nothing...
                EXPECT_EQ (rig.p.model().banks[0][2].volume, v.restoredAs);
                EXPECT_EQ (rig.p.model().pads[1].volume, v.restoredAs);
                PlimoProcessor reread;
                testing_support::state::restore (reread, testing_support::state::save (rig.p));
                EXPECT_EQ (reread.model().banks[0][2].volume, v.restoredAs);
                EXPECT_EQ (reread.model().pads[1].volume, v.restoredAs);

                // ...but played no louder than a +6 dB step or pad.
                EXPECT_LE (peakOf (out), topPeak);
                if (v.restoredAs > 6.0f)
                {
                    EXPECT_EQ (out, atTop);
                }
            }
        }
    }
}
