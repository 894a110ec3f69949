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

inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
} // namespace host_support
