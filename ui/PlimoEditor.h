#pragma once

#include "Content.h"
#include "kelv/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PlimoProcessor;

// The plug-in window: it owns the look and feel and the main panel, scales the panel's
// 1440 x 900 design space to its own height, drives the panel's 33 ms refresh, and keeps
// the window scale in "ventana.txt" between openings. [message]
class PlimoEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit PlimoEditor (PlimoProcessor& processor);
    ~PlimoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Sets the window to a scale (held to 0.5..1.3) and marks it to be kept.
    void setScale (float s);

    // The window-scale file "ventana.txt" in the user folder (created on demand).
    static juce::File windowSizeFile();

    kelv::kelv_default::LookAndFeel lookAndFeel; // declared first: it outlives the panel
    std::unique_ptr<plui::Content> content;
    float scale = 0.85f;     // window size = round(1440 x scale) x round(900 x scale)
    bool scaleDirty = false; // changed since the window was built: written on close

private:
    void timerCallback() override;

    bool constructed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimoEditor)
};
