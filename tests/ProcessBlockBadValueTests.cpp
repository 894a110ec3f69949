// Non-finite, huge and out-of-range values in the input, parameters and model.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

TEST (ProcessBlock, NonFiniteInputSamplesAreSilenced)
{
    // A processor given NaN and infinities must behave exactly as one given silence there.
    for (PlayMode mode : { PlayMode::sequencer, PlayMode::pads })
    {
        HostRig bad, clean;
        for (auto* rig : { &bad, &clean })
        {
            configure (rig->p, mode, 4, 1);
            setParam (rig->p, "espacio", 0.5f);
            setParam (rig->p, "mix", 0.7f);
        }
        juce::MidiBuffer midi;
        bool finite = true, same = true;
        // 2.4 loops: the first one, which holds the bad samples, plays from the second boundary.
        for (int block = 0; block < 120; ++block)
        {
            juce::AudioBuffer<float> a (2, 480), b (2, 480);
            for (int i = 0; i < 480; ++i)
            {
                const float x = 0.3f * std::sin (0.05f * (float) (block * 480 + i));
                a.setSample (0, i, x), a.setSample (1, i, x);
                b.setSample (0, i, x), b.setSample (1, i, x);
            }
            if (block == 10)
            {
                a.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
                a.setSample (1, 6, std::numeric_limits<float>::infinity());
                a.setSample (0, 7, -std::numeric_limits<float>::infinity());
                b.setSample (0, 5, 0.0f), b.setSample (1, 6, 0.0f), b.setSample (0, 7, 0.0f);
            }
            for (auto pair : { std::make_pair (&bad, &a), std::make_pair (&clean, &b) })
            {
                pair.first->head.set (120.0, true, (double) (block * 480) / samplesPerBeat120);
                pair.first->p.processBlock (*pair.second, midi);
                pair.first->analysis.answer();
            }
            finite = finite && testing_support::allFinite (a);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                    same = same && a.getSample (ch, i) == b.getSample (ch, i);
        }
        EXPECT_TRUE (finite) << mode;
        EXPECT_TRUE (same) << mode;
        EXPECT_TRUE (bad.p.loopCaptured.load()) << mode;
        EXPECT_EQ (bad.p.capture.source.generation, 1) << mode;
    }
}

// A host block near the float limit is finite but would overflow on its way through the
// reverb and the output gain: the engine holds input to a bounded range, so the output
// stays finite in that block and every block after it.
TEST (ProcessBlock, HugeInputSamplesNeverOverflowTheOutput)
{
    HostRig rig;
    configure (rig.p, PlayMode::sequencer, 4, 1, false); // file source, none loaded: input takes the wet path
    setParam (rig.p, "espacio", 1.0f);
    setParam (rig.p, "salida", 12.0f);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> a (2, 480);
        for (int i = 0; i < 480; ++i)
        {
            const float x =
                (block >= 5 && block < 8) ? (i % 2 == 0 ? 3.0e38f : -3.0e38f) : 0.3f * std::sin (0.05f * (float) i);
            a.setSample (0, i, x), a.setSample (1, i, x);
        }
        rig.head.set (120.0, true, (double) (block * 480) / samplesPerBeat120);
        rig.p.processBlock (a, midi);
        ASSERT_TRUE (testing_support::allFinite (a)) << "block " << block;
    }
}

// Should the reverb's own state ever go bad, it starts afresh at once.
TEST (ProcessBlock, APoisonedReverbStartsAfresh)
{
    RenderChain chain;
    chain.prepare (48000.0, 256);
    std::vector<float> nanBlock (256, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> nanRight (nanBlock);
    chain.reverb->processStereo (nanBlock.data(), nanRight.data(), 256); // poisons its combs

    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < 256; ++i)
            chain.wetLeft[(size_t) i] = chain.wetRight[(size_t) i] = 0.2f * std::sin (0.1f * (float) i);
        chain.applyReverb (0.5f, 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (chain.wetLeft[(size_t) i]) && std::isfinite (chain.wetRight[(size_t) i]))
                << block;
    }
    EXPECT_GT (std::abs (chain.wetLeft[255]), 0.0f) << "the fresh reverb is running again";
}

TEST (ProcessBlock, NonFiniteParameterValuesKeepTheOutputFinite)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    rig.run (48000 + 6000); // the first loop plays from the second boundary
    ASSERT_TRUE (p.loopCaptured.load());
    for (const char* id : { "mix", "salida", "espacio", "fade", "afinar" })
        p.parameters.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    p.applyEdit ([] (pl::Model& m) { m.tune = true; }, false);
    ASSERT_TRUE (std::isnan (rawParam (p, "mix"))); // what a host can hand over

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    bool finite = true;
    int voicesPlaying = 0;
    for (int block = 0; block < 20; ++block)
    {
        rig.head.set (120.0, true, (double) rig.position / samplesPerBeat120);
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.2f), buffer.setSample (1, i, 0.2f);
        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 4, (juce::uint8) 100), 17);
        p.processBlock (buffer, midi);
        rig.analysis.answer();
        rig.position += 512;
        finite = finite && testing_support::allFinite (buffer);
        for (auto& v : p.padVoices.voices)
            voicesPlaying += v.active ? 1 : 0;
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (voicesPlaying, 0); // the notes played the captured loop
    // Voices still end: their length is finite.
    for (auto& v : p.padVoices.voices)
        if (v.active)
        {
            EXPECT_TRUE (std::isfinite (v.rate));
        }

    // Valid values again: the output follows them.
    for (const char* id : { "mix", "salida", "espacio", "fade", "afinar" })
        p.parameters.getParameter (id)->setValueNotifyingHost (p.parameters.getParameter (id)->getDefaultValue());
    rig.run (4096);
    EXPECT_TRUE (testing_support::allFinite (rig.out));
}

TEST (ProcessBlock, OutOfRangeModelValuesKeepTheOutputFinite)
{
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const float inff = std::numeric_limits<float>::infinity();
    for (PlayMode mode : { PlayMode::sequencer, PlayMode::pads })
    {
        HostRig rig;
        auto& p = rig.p;
        configure (p, mode, 8, 1);
        p.applyEdit (
            [&] (pl::Model& m)
            {
                for (auto* bank : { &m.banks[0], &m.pads })
                {
                    auto& s = *bank;
                    s[0].pan = 5.0f;
                    s[1].volume = nanf;
                    s[2].pitch = nanf;
                    s[3].filter = nanf;
                    s[4].pitch = inff;
                    s[5].stutter = 0;
                    s[6].stutter = 99;
                    s[7].volume = 1.0e30f;
                    s[8].filter = -3.0f;
                    s[9].pan = -inff;
                    s[10].chop = -5;
                    s[11].chop = 99;
                    s[1].chop = 1000;
                }
            },
            false);
        rig.run (2 * 48000 + 480); // 2-beat loops: the first plays from the second boundary
        ASSERT_TRUE (p.loopCaptured.load());

        juce::AudioBuffer<float> buffer (2, 480);
        bool finite = true;
        for (int block = 0; block < 150; ++block)
        {
            juce::MidiBuffer midi;
            if (block % 10 == 0)
                for (int k = 0; k < 8; ++k)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 127), k * 7);
            rig.head.set (120.0, true, (double) rig.position / samplesPerBeat120);
            for (int i = 0; i < 480; ++i)
                buffer.setSample (0, i, 0.1f), buffer.setSample (1, i, 0.1f);
            p.processBlock (buffer, midi);
            rig.analysis.answer();
            rig.position += 480;
            finite = finite && testing_support::allFinite (buffer);
        }
        EXPECT_TRUE (finite) << mode;

        // A step count that only an in-place edit could leave behind.
        for (int steps : { 0, 40 })
        {
            p.edits.model.numSteps = steps;
            p.publishSnapshot();
            rig.run (4800);
            EXPECT_TRUE (testing_support::allFinite (rig.out)) << mode << " steps " << steps;
            EXPECT_GE (p.loopPhase.load(), 0.0f);
            EXPECT_LE (p.loopPhase.load(), 1.0f);
        }
    }
}
