#include "PlimoEditor.h"
#include "Guarded.h"
#include "WindowScale.h"
#include "files/UserFolder.h"
#include "processor/PlimoProcessor.h"

namespace
{
// Closes the popup menus shown in a look and feel and leaves every other menu open: each
// window has a look and feel of its own and shows its menus in it, so these are exactly
// the menus of that window (another plug-in instance may have one open at the same time).
// They go the way Escape closes them, synchronously, with their sub-menus; what remains of
// them until JUCE deletes them no longer refers to the look and feel.
void dismissMenusShownIn (const juce::LookAndFeel& look)
{
    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
        if (auto* modal = juce::Component::getCurrentlyModalComponent (i);
            modal != nullptr && &modal->getLookAndFeel() == &look)
            menus.add (modal);

    for (auto& menu : menus)
    {
        if (menu == nullptr)
            continue;
        menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        if (menu != nullptr)
            menu->setLookAndFeel (nullptr);
    }
}
} // namespace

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
    // A menu of this window still open holds the look and feel, which goes with it.
    dismissMenusShownIn (lookAndFeel);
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
