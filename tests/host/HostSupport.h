#pragma once

// What the host-side tests share: the built module, loaded as a DAW loads it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace host_support
{
struct Vst3Module
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;

    Vst3Module()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, PLIMO_VST3_PATH);
        if (! found.isEmpty())
            description = *found.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};

inline void prepare (juce::AudioPluginInstance& p)
{
    p.setPlayConfigDetails (2, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
}

// The raw component chunk (our state plus the wrapper's trailer) inside a host state.
inline juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml != nullptr)
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

// A host state holding only a component chunk, as JUCE's VST3 hosting stores it.
inline juce::MemoryBlock hostStateWith (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
} // namespace host_support
