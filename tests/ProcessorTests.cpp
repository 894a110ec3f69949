/*
 * Checks the processor's host-facing surface: the state of a fresh instance, the bus layouts it
 * accepts, how prepareToPlay sizes its buffers, and plain pass-through without a loaded file. It
 * also checks the parameter table with its value texts and typed input, and the bypass parameter.
 * Each test builds its own PlimoProcessor, so nothing is shared between tests, and processBlock is
 * called only after prepareToPlay. Several checks read public members directly, such as the edit
 * stack, the snapshot holder and the capture buffers.
 */
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, FreshPluginInstance)
{
    PlimoProcessor p;
    EXPECT_EQ (p.getName(), "PLIMO");
    EXPECT_EQ (p.model().mode, PlayMode::sequencer);
    EXPECT_EQ (p.model().presetName, "Perreo Stutter 01");
    EXPECT_TRUE (p.edits.undoStack.empty());
    ASSERT_NE (p.snapshots.current(), nullptr);
    // Construction publishes exactly one snapshot, and that snapshot holds the same model the
    // processor reports.
    EXPECT_EQ (p.snapshotGeneration.load(), 1);
    EXPECT_EQ (p.snapshots.current()->model, p.model());

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (7), "PLIMO");
    // Hosts may go on calling processBlock for 2 seconds of tail after the input stops.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());

    ASSERT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, BusLayouts)
{
    PlimoProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // The output must be stereo. The input may be disabled, mono or stereo, and surround on either
    // side is refused.
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },       { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },         { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, PrepareSizesBuffersAndClampsBlockSize)
{
    PlimoProcessor p;
    // A 16-sample block is raised to 32, and the wet scratch buffers follow the raised size.
    p.prepareToPlay (44100.0, 16);
    EXPECT_EQ (p.maxBlockSize.load(), 32);
    // Capture capacity is 34 seconds of samples: 44100 * 34 = 1499400. Each capture buffer holds 4
    // samples more than that.
    EXPECT_EQ (p.capture.captureCapacity, 1499400);
    for (auto& b : p.capture.captureBuffers)
    {
        EXPECT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getNumSamples(), 1499404);
    }
    EXPECT_EQ (p.chain.wetLeft.size(), 32u);
    EXPECT_FALSE (p.loopCaptured.load());

    // Without a loaded file preparation publishes nothing.
    const int generation = p.snapshotGeneration.load();
    // The capacity still follows the new rate and becomes 48000 * 34.
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
    EXPECT_EQ (p.maxBlockSize.load(), 512);
    EXPECT_EQ (p.capture.captureCapacity, 48000 * 34);
}

TEST (Processor, PassesAudioThroughWithoutSource)
{
    PlimoProcessor p;
    // espacio is set to 0 before preparing, so the output can be compared exactly with the input.
    p.parameters.getParameter ("espacio")->setValueNotifyingHost (0.0f);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Eight blocks make 4096 samples, well past the 1440-sample ramps, so the last block plays at
    // full level.
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, -0.25f);
        }
        p.processBlock (buffer, midi);
    }
    // After the 30 ms ramps the output is the input.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 100), -0.25f);
    EXPECT_EQ (p.currentStep.load(), -1);
}

TEST (Processor, DestructionDoesNotWaitForThePollInterval)
{
    EXPECT_TRUE (testing_support::destructionCutsThePollShort());
}

TEST (Parameters, TableAsHostsSeeIt)
{
    PlimoProcessor p;
    struct Case
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultValue;
        const char* defaultText;
    };
    const Case cases[] = {
        { "fade", "Fade", 0.5f, 30.0f, 0.1f, 0.5f, 4.0f, "4.0 ms" },
        { "swing", "Swing", 0.0f, 0.6f, 0.001f, 1.0f, 0.0f, "0 %" },
        { "human", "Humano", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f, "25 %" },
        { "density", "Densidad", 0.0f, 1.0f, 0.001f, 1.0f, 0.6f, "60 %" },
        { "mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, "100 %" },
        { "afinar", "Afinar", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, "100 %" },
        { "espacio", "Espacio", 0.0f, 1.0f, 0.001f, 1.0f, 0.15f, "15 %" },
        { "salida", "Salida", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0 dB" },
    };

    // The eight, then the processor's own bypass, which hosts show as their bypass switch.
    const auto& all = p.getParameters();
    // Eight float parameters come first, in the order of the cases, then the bypass bool at index
    // 8, which getBypassParameter must return.
    ASSERT_EQ (all.size(), 9);
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (all[8]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (p.getBypassParameter(), bypass);

    for (int i = 0; i < 8; ++i)
    {
        const auto& c = cases[i];
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (all[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), c.id);
        EXPECT_EQ (param->getName (100), c.name);
        // The range fields are compared exactly, not approximately, so any change to start, end,
        // step or skew fails here.
        EXPECT_EQ (param->range.start, c.start);
        EXPECT_EQ (param->range.end, c.end);
        EXPECT_EQ (param->range.interval, c.interval);
        EXPECT_EQ (param->range.skew, c.skew);
        EXPECT_FLOAT_EQ (param->get(), c.defaultValue);
        // The default's text fixes the format: percentages with no decimals, and dB and ms with
        // one decimal.
        EXPECT_EQ (param->getCurrentValueAsText(), c.defaultText) << c.id;
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), c.defaultValue);
    }
}

TEST (Parameters, ValueTexts)
{
    PlimoProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Half percents are shown as 12 for 0.125 but 38 for 0.375, so the rounding does not simply go
    // up.
    const Case cases[] = {
        { "swing", 0.6f, "60 %" },        { "human", 0.125f, "12 %" },    { "human", 0.375f, "38 %" },
        { "salida", -24.0f, "-24.0 dB" }, { "salida", 12.0f, "12.0 dB" }, { "fade", 0.5f, "0.5 ms" },
        { "fade", 30.0f, "30.0 ms" },
    };
    for (const auto& c : cases)
    {
        auto* param = p.parameters.getParameter (c.id);
        EXPECT_EQ (param->getText (param->convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }
}

TEST (Parameters, TypedTextRoundTrips)
{
    PlimoProcessor p;
    struct Case
    {
        const char* id;
        const char* typed;
        float value;
    };
    // Typed input may leave out the unit, or the space before it, as in "25" and "7%".
    const Case cases[] = {
        { "human", "25", 0.25f },       { "human", "25 %", 0.25f }, { "mix", "100 %", 1.0f },
        { "swing", "60 %", 0.6f },      { "espacio", "7%", 0.07f }, { "fade", "4.0 ms", 4.0f },
        { "salida", "-6.0 dB", -6.0f },
    };
    for (const auto& c : cases)
    {
        auto* param = p.parameters.getParameter (c.id);
        const float normalised = param->getValueForText (c.typed);
        EXPECT_NEAR (param->convertFrom0to1 (normalised), c.value, 1e-4f) << c.id << " '" << c.typed << "'";
        // What a host shows for the value it just parsed reads back the same way.
        const auto shown = param->getText (normalised, 0);
        // Compared in normalised units with 1e-3 of slack, since the shown text may round the
        // parsed value.
        EXPECT_NEAR (param->getValueForText (shown), normalised, 1e-3f) << c.id;
    }
}

// With bypass on, the audio of each block is compared for bit-exact equality with its input, and
// the MIDI buffer must come back empty. This is checked for both a stereo and a mono input bus.
TEST (Processor, BypassPassesTheInputThrough)
{
    struct Case
    {
        const char* what;
        juce::AudioChannelSet input;
    };
    for (const auto& c :
         { Case { "stereo", juce::AudioChannelSet::stereo() }, Case { "mono", juce::AudioChannelSet::mono() } })
    {
        PlimoProcessor p;
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = c.input;
        // A mono input with the stereo output must be an accepted layout, as BusLayouts also
        // checks.
        ASSERT_TRUE (p.setBusesLayout (layout)) << c.what;
        p.prepareToPlay (48000.0, 256);
        p.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < 256; ++i)
            {
                buffer.setSample (0, i, 0.5f * std::sin (0.01f * (float) (block * 256 + i)));
                buffer.setSample (1, i, 0.25f);
            }
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            EXPECT_TRUE (midi.isEmpty());
            for (int i = 0; i < 256; ++i)
            {
                const float in = 0.5f * std::sin (0.01f * (float) (block * 256 + i));
                ASSERT_EQ (buffer.getSample (0, i), in) << c.what;
                // A mono input feeds both outputs, as it does when the engine runs.
                ASSERT_EQ (buffer.getSample (1, i), c.input == juce::AudioChannelSet::mono() ? in : 0.25f) << c.what;
            }
        }
        // No step is reported as current after the bypassed blocks.
        EXPECT_EQ (p.currentStep.load(), -1);
    }
}
