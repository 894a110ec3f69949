#include "PlimoEditor.h"
#include "PlimoProcessor.h"

#include "PlimoResources.h"
#include "kelv/SharedGfx.h"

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

    static const auto logo = juce::ImageCache::getFromMemory (PlimoResources::vante_logo_png, PlimoResources::vante_logo_pngSize);

    auto area = getLocalBounds();
    if (logo.isValid())
        g.drawImageWithin (logo, area.getX(), area.getY(), 250, 100, juce::RectanglePlacement::centred);

    g.setColour (juce::Colours::white);
    g.setFont (kelv::SharedGfx::font (28.0f, 2));
    g.drawText (processor.getName(), area, juce::Justification::centred);
}
