// The VST3 module as a host sees it: loaded from disk through JUCE's VST3 hosting.
#include "HostSupport.h"

#include <gtest/gtest.h>

using namespace host_support;

// Only fields read from the scan of the built module file are checked; no instance is created.
TEST (HostVst3, DescribesItselfAsTheModule)
{
    Vst3Module module;
    // If the scan at PLIMO_VST3_PATH found nothing, the description stays empty and every field
    // below fails, so this assertion names the path first.
    ASSERT_TRUE (juce::File (PLIMO_VST3_PATH).exists()) << PLIMO_VST3_PATH;
    const auto& d = module.description;
    EXPECT_EQ (d.name, "PLIMO");
    EXPECT_EQ (d.manufacturerName, "QUELT");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx|Tools");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostVst3, ParametersWithTheirDefaultTexts)
{
    Vst3Module module;
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    // Compared by index, so the pairs must follow the module's parameter order.
    const std::pair<const char*, const char*> expected[] = {
        { "Fade", "4.0 ms" }, { "Swing", "0 %" },    { "Humano", "25 %" },  { "Densidad", "60 %" },
        { "Mix", "100 %" },   { "Afinar", "100 %" }, { "Espacio", "15 %" }, { "Salida", "0.0 dB" },
    };
    const auto& params = instance->getParameters();
    // Index 8 is the Bypass parameter; only the first eight have fixed names and default texts.
    ASSERT_EQ (params.size(), 9); // the eight and Bypass
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), expected[i].first);
        EXPECT_EQ (params[i]->getCurrentValueAsText(), expected[i].second) << expected[i].first;
    }
    EXPECT_TRUE (params[8]->getName (100).containsIgnoreCase ("bypass"));
}

TEST (HostVst3, AudioPassesThroughWithoutASource)
{
    Vst3Module module;
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    auto* espacio = findParameter (*instance, "Espacio");
    ASSERT_NE (espacio, nullptr);
    // With Espacio at zero and no source, the input is expected back unchanged within 1e-5.
    espacio->setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 10; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The left channel carries a sine on a running sample index, block * 512 + i; the
            // right carries a constant 0.25.
            buffer.setSample (0, i, 0.5f * std::sin (0.01f * (float) (block * 512 + i)));
            buffer.setSample (1, i, 0.25f);
        }
        instance->processBlock (buffer, midi);
    }
    // Only the last block is checked, every 64th sample (8 per channel), against the sine at index
    // 9 * 512 + i.
    for (int i = 0; i < 512; i += 64)
    {
        EXPECT_NEAR (buffer.getSample (0, i), 0.5f * std::sin (0.01f * (float) (9 * 512 + i)), 1e-5f);
        EXPECT_NEAR (buffer.getSample (1, i), 0.25f, 1e-5f);
    }
    instance->releaseResources();
}

TEST (HostVst3, StateMovesBetweenInstances)
{
    Vst3Module module;
    auto a = module.create();
    auto b = module.create();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    auto* salida = findParameter (*a, "Salida");
    ASSERT_NE (salida, nullptr);
    // The normalized value is derived from the text, so the test does not depend on the
    // parameter's range mapping.
    salida->setValueNotifyingHost (salida->getValueForText ("-6.0 dB"));

    juce::MemoryBlock stateA;
    a->getStateInformation (stateA);
    ASSERT_GT (stateA.getSize(), 0u);

    b->setStateInformation (stateA.getData(), (int) stateA.getSize());
    EXPECT_EQ (findParameter (*b, "Salida")->getCurrentValueAsText(), "-6.0 dB");

    juce::MemoryBlock stateB;
    b->getStateInformation (stateB);
    // A restored state must save back byte for byte the same.
    EXPECT_EQ (stateA, stateB);
}
