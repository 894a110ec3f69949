#include "PlimoEditor.h"
#include "Guarded.h"
#include "PlimoProcessor.h"
#include "UserFolder.h"
#include "WindowScale.h"

PlimoEditor::PlimoEditor (PlimoProcessor& p) : juce::AudioProcessorEditor (p)
{
    scale = plui::windowscale::read (windowSizeFile());

    content = std::make_unique<plui::Content> (p);
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (*content);

    setResizable (true, true);
    // JUCE 7 resizes the editor to its minimum right here (setBoundsConstrained); resized()
    // ignores that until construction is complete, so the stored scale is not lost.
    setResizeLimits (720, 450, 1872, 1170);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (1.6);
    setSize (juce::roundToInt (1440.0f * scale), juce::roundToInt (900.0f * scale));

    startTimer (33);
    constructed = true;
}

PlimoEditor::~PlimoEditor()
{
    stopTimer();
    // A menu still open holds the look and feel, which goes with this window.
    juce::PopupMenu::dismissAllActiveMenus();
    if (scaleDirty)
        plui::windowscale::write (windowSizeFile(), scale);
    content.reset();
    setLookAndFeel (nullptr);
}

juce::File PlimoEditor::windowSizeFile()
{
    return getUserFolder().getChildFile ("ventana.txt");
}

void PlimoEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0a0c));
}

void PlimoEditor::resized()
{
    if (content == nullptr)
        return;

    const float s = (float) getHeight() / 900.0f;
    content->setBounds (0, 0, plui::Content::designWidth, plui::Content::designHeight);
    content->setTransform (juce::AffineTransform::scale (s));

    // Rounding a size set from a scale moves it by less than 0.01: not a change.
    if (constructed && std::abs (s - scale) > 0.01f)
    {
        scale = s;
        scaleDirty = true;
    }
}

void PlimoEditor::setScale (float s)
{
    scale = juce::jlimit (plui::windowscale::minScale, plui::windowscale::maxScale, s);
    setBounds (getX(), getY(), juce::roundToInt (1440.0f * scale), juce::roundToInt (900.0f * scale));
    scaleDirty = true;
}

void PlimoEditor::timerCallback()
{
    // The refresh is JUCE calling the editor's code: nothing may unwind into the host.
    if (content != nullptr)
        plui::guarded ([this] { content->tick(); });
}
