#include "PlimoEditor.h"
#include "PlimoProcessor.h"

PlimoEditor::PlimoEditor (PlimoProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setSize (1224, 765);
}

PlimoEditor::~PlimoEditor() = default;

void PlimoEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101014));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred);
}
