// Playback without a source: the dry and wet paths, the ramps, MIDI and auditions.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// Checks each of the first 2048 output samples against a model of the dry/wet mix and the output
// gain, with both ramping in linearly from zero. Without a source, the wet path in step mode
// carries the input itself, so the output is the input times the gain. In pads mode the wet path
// is silent, so mix removes its share of the dry signal.
TEST (ProcessBlock, WithoutSourceStepModePassesInputAndPadsModeMutesTheWetPath)
{
    struct Case
    {
        const char* name;
        PlayMode mode;
        float mix, salidaDb;
    };
    const Case cases[] = {
        { "step, mix 1", PlayMode::sequencer, 1.0f, 0.0f },
        { "step, mix 0.4, +6 dB", PlayMode::sequencer, 0.4f, 6.0f },
        { "pads, mix 1", PlayMode::pads, 1.0f, 0.0f },
        { "pads, mix 0.25, -12 dB", PlayMode::pads, 0.25f, -12.0f },
    };
    for (const auto& c : cases)
    {
        PlimoProcessor q;
        q.prepareToPlay (rate48k, 512);
        configure (q, c.mode, 16, 1, false); // no file: no source
        setParam (q, "espacio", 0.0f);
        setParam (q, "mix", c.mix);
        setParam (q, "salida", c.salidaDb);
        const double mix = rawParam (q, "mix");
        // salida is in dB: +6 dB gives a factor of about 1.995 and -12 dB about 0.251.
        const double gain = std::pow (10.0, rawParam (q, "salida") / 20.0);

        // Both ramps start from 0 after construction and reach their targets after
        // 30 ms = 1440 samples.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double worst = 0.0;
        int worstSample = -1;
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                // The left channel changes from sample to sample with a period of 97, so an offset
                // or reordered sample shows up as an error. The right channel stays constant.
                buffer.setSample (0, i, 0.3f + 0.0001f * (float) ((block * 512 + i) % 97));
                buffer.setSample (1, i, -0.2f);
            }
            // The copy is taken before processBlock overwrites the buffer in place.
            const juce::AudioBuffer<float> input (buffer);
            q.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
            {
                const int n = block * 512 + i;
                // Ramp value at this sample: sample 0 sits at 1/1440, and sample 1439 and every
                // later sample sit at the full target.
                const double ramp = std::min (1.0, (n + 1) / 1440.0);
                const double m = mix * ramp, g = gain * ramp;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const double x = input.getSample (ch, i);
                    const double wet = c.mode == PlayMode::sequencer ? x : 0.0;
                    // For example, pads at mix 0.25 and -12 dB, once the ramps are done, gives
                    // 0.75 * x * 0.251.
                    const double expected = ((1.0 - m) * x + m * wet) * g;
                    const double error = std::abs (buffer.getSample (ch, i) - expected);
                    if (error > worst)
                        worst = error, worstSample = n;
                }
            }
            EXPECT_EQ (q.currentStep.load(), -1) << c.name;
        }
        // Largest error over every sample and both channels. The sample index helps locate a ramp
        // that is offset.
        EXPECT_LT (worst, 2e-5) << c.name << ", worst at sample " << worstSample;
    }
}

TEST (ProcessBlock, SecondPrepareJumpsTheRampsToTheirTargets)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 512);
    configure (p, PlayMode::sequencer, 16, 1, false);
    setParam (p, "espacio", 0.0f);
    setParam (p, "salida", -6.0f);
    // One 512-sample block leaves both ramps partway, at 512 of their 1440 samples.
    testing_support::processBlocks (p, 1, 512); // ramps head for their targets
    p.prepareToPlay (rate48k, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, 0.5f);
    juce::MidiBuffer midi;
    // The first sample after the second prepare already carries the full -6 dB gain, so no ramp
    // restarts from zero.
    p.processBlock (buffer, midi);
    const float g = juce::Decibels::decibelsToGain (rawParam (p, "salida"));
    EXPECT_NEAR (buffer.getSample (0, 0), 0.5f * g, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 511), 0.5f * g, 1e-6f);
}

TEST (ProcessBlock, WithoutSourceMidiAndAuditionsAreDropped)
{
    struct Case
    {
        PlayMode mode;
        int expectedRequestAfter;
    };
    const Case cases[] = { { PlayMode::pads, -1 }, { PlayMode::sequencer, 5 } };
    for (const auto& c : cases)
    {
        PlimoProcessor p;
        p.prepareToPlay (rate48k, 512);
        configure (p, c.mode, 16, 1, false);
        p.padMeters[3].store (0.5f);
        // A pending audition for pad 5. Pads mode consumes it (-1) without playing anything, while
        // step mode leaves it pending.
        p.padAuditionRequest.store (5);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 10);
        p.processBlock (buffer, midi);

        // Incoming notes are removed from the MIDI buffer in both modes.
        EXPECT_TRUE (midi.isEmpty()) << c.mode;
        EXPECT_EQ (p.padAuditionRequest.load(), c.expectedRequestAfter) << c.mode;
        EXPECT_FLOAT_EQ (p.padMeters[3].load(), 0.5f) << c.mode; // no decay without a source
        EXPECT_EQ (p.lastPad.load(), -1) << c.mode;
        for (auto& v : p.padVoices.voices)
            EXPECT_FALSE (v.active) << c.mode;
    }
}
