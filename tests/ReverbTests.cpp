// The reverb of the output chain.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// For each setting the plugin, with mix at 1 and salida at 0, must stay within 1e-5 of a
// juce::Reverb fed the same noise. The reference room comes from the raw espacio value; for
// example, e = 0.5 gives roomSize 0.725, wetLevel 0.1 and dryLevel 0.425.
TEST (ProcessBlock, ReverbMatchesAJuceReverbWithItsRoomSettings)
{
    for (float espacio : { 0.15f, 0.5f, 1.0f })
    {
        PlimoProcessor p;
        p.prepareToPlay (rate48k, 512);
        configure (p, PlayMode::sequencer, 16, 1, false); // no source: the input is the wet signal
        setParam (p, "mix", 1.0f);
        setParam (p, "salida", 0.0f);
        setParam (p, "espacio", 0.0f);
        testing_support::processBlocks (p, 3, 512); // past the 30 ms ramps, reverb untouched

        setParam (p, "espacio", espacio);
        // The reference is built from the value read back from the parameter, so both sides use
        // the same number even if setting it changes it.
        const float e = rawParam (p, "espacio");
        juce::Reverb reference;
        reference.setSampleRate (rate48k);
        // Clearing the reference's buffers makes it start from silence, like the plugin's reverb,
        // which espacio 0 left untouched during warm-up.
        reference.reset();
        juce::Reverb::Parameters rp;
        rp.roomSize = 0.55f + 0.35f * e;
        rp.damping = 0.45f;
        rp.wetLevel = 0.2f * e;
        rp.dryLevel = (1.0f - 0.3f * e) * 0.5f;
        rp.width = 1.0f;
        rp.freezeMode = 0.0f;

        juce::Random random (42);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float worst = 0.0f, level = 0.0f;
        // Four blocks of noise and then eight of silence, so the comparison also covers the
        // decaying tail, not just the driven part.
        for (int block = 0; block < 12; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, block < 4 ? random.nextFloat() - 0.5f : 0.0f); // then the tail
            juce::AudioBuffer<float> expected (buffer);
            reference.setParameters (rp);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));
                    level = std::max (level, std::abs (expected.getSample (ch, i)));
                }
        }
        EXPECT_LT (worst, 1e-5f) << espacio;
        // This guards against a pass where both outputs are near silent, which would make the
        // worst-difference check meaningless.
        EXPECT_GT (level, 0.01f) << espacio;
    }
}

// Espacio goes 0.6, then 0.001, then 0.6 again. When it returns to 0.6 the reference carries on
// from the tail it kept, so the plugin must also keep its reverb state through the off blocks
// instead of resetting it.
TEST (ProcessBlock, ReverbIsOffAtOneThousandthAndResumesItsState)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    configure (p, PlayMode::sequencer, 16, 1, false);
    setParam (p, "mix", 1.0f);
    setParam (p, "espacio", 0.0f);
    testing_support::processBlocks (p, 3, 512);

    juce::Reverb reference;
    reference.setSampleRate (rate48k);
    reference.reset();
    auto referenceParameters = [] (float e)
    {
        juce::Reverb::Parameters rp;
        rp.roomSize = 0.55f + 0.35f * e;
        rp.damping = 0.45f;
        rp.wetLevel = 0.2f * e;
        rp.dryLevel = (1.0f - 0.3f * e) * 0.5f;
        rp.width = 1.0f;
        return rp;
    };

    // On, off at exactly 0.001 (input passes unchanged, the tail is kept), on again.
    const float settings[] = { 0.6f, 0.6f, 0.001f, 0.001f, 0.6f, 0.6f };
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (float e : settings)
    {
        setParam (p, "espacio", e);
        const float raw = rawParam (p, "espacio");
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::AudioBuffer<float> expected (buffer);
        // Only values strictly above 0.001 run the reference; at exactly 0.001 the expected output
        // is the unchanged input.
        if (raw > 0.001f)
        {
            reference.setParameters (referenceParameters (raw));
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);
        }
        p.processBlock (buffer, midi);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));
        // Each block is checked on its own, and the message names the setting in effect, so a
        // mismatch points to the on, off or resumed phase.
        EXPECT_LT (worst, 1e-5f) << "espacio " << raw;
    }
}
