#pragma once

#include "Content.h"
#include "RecordingRenderer.h"
#include "processor/PlimoProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A processor with the editor's main panel, ready to be pressed and painted at design
// coordinates without a display: every desktop seam of the panel (external drag, reveal,
// menus, file chooser) and its repaints are recorded instead of performed.
namespace editor_testing
{
// Synthetic pointer events at design coordinates, straight into a component (the panel
// lives in design space; its window only scales it).
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                               juce::Point<float> downPosition = { -1.0f, -1.0f }); // [message]

void press (juce::Component& target, juce::Point<float> at,
            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
void release (juce::Component& target, juce::Point<float> from, juce::Point<float> at,
              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
// Press and release at one point (a click).
void click (juce::Component& target, juce::Point<float> at,
            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
// What JUCE delivers for a double click: press, release, press, release, then the double click.
void doubleClick (juce::Component& target, juce::Point<float> at);
void wheel (juce::Component& target, juce::Point<float> at, float deltaY, float deltaX = 0.0f);

struct MenuCall
{
    juce::PopupMenu menu;
    juce::Rectangle<int> targetScreenArea;
    std::function<void (int)> result;
};

struct PanelRig
{
    explicit PanelRig (bool standalone = false);

    // Paints the panel into an image at scale 1.0, which also registers its zones. The
    // recording draws everything call by call (the fixed layer's picture would hide its
    // calls); the paint a window gets, through that picture, must give the same pixels.
    Recording paint();

    int undoCount()
    {
        return processor->readModel ([this] (const pl::Model&) { return (int) processor->edits.undoStack.size(); });
    }
    int generation() const { return processor->snapshotGeneration.load(); }
    pl::Model model() { return processor->modelCopy(); }

    std::unique_ptr<PlimoProcessor> processor;
    std::unique_ptr<plui::Content> content;

    std::vector<juce::StringArray> dragged; // external drags started
    std::vector<juce::File> revealed;       // files shown in the file browser
    std::vector<MenuCall> menus;            // menus shown (not displayed)
    struct ChooserCall
    {
        juce::String title, patterns;
        int flags = 0;
        std::function<void (const juce::FileChooser&)> done;
    };
    std::vector<ChooserCall> choosers;          // file choosers launched (not shown)
    std::vector<juce::Rectangle<int>> repaints; // areas asked for (empty = whole panel)
};

// A string of the editor's own, written in the test source as UTF-8.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Sets the rig's model up without an undo entry.
inline void setModel (PanelRig& rig, const std::function<void (pl::Model&)>& change)
{
    rig.processor->applyEdit (change, false);
}
} // namespace editor_testing
