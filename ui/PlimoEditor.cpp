#include "PlimoEditor.h"
#include "PlimoProcessor.h"

#include "PlimoResources.h"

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
    static const auto bold = juce::Typeface::createSystemTypefaceFor (PlimoResources::PoppinsBold_ttf, PlimoResources::PoppinsBold_ttfSize);

    auto area = getLocalBounds();
    if (logo.isValid())
        g.drawImageWithin (logo, area.getX(), area.getY(), 250, 100, juce::RectanglePlacement::centred);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (bold).withHeight (28.0f));
    g.drawText (processor.getName(), area, juce::Justification::centred);
}
