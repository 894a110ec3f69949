#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PlimoProcessor;

// The plug-in window.
class PlimoEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlimoEditor (PlimoProcessor& processor);
    ~PlimoEditor() override;

    void paint (juce::Graphics& g) override;

private:
    PlimoProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimoEditor)
};
