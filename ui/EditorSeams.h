#pragma once

#include "FolderReveal.h"
#include "processor/PlimoProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace plui
{
// What the panel asks of the desktop: dragging files out to another application, showing a
// file in the file browser, showing a popup menu and opening the file chooser; and the
// export a tile hands over. Each is a replaceable function, so tests can record the calls
// (or make them fail) and no test run ever starts a drag, a file manager or a dialog. The
// defaults call JUCE and the processor. Header only: there is no EditorSeams.cpp.
struct EditorSeams
{
    // Starts an external drag of these files; the source must be on screen (X11 needs it).
    std::function<void (const juce::StringArray& files, juce::Component& source)> dragFilesOut =
        [] (const juce::StringArray& files, juce::Component& source)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source); };

    // Shows the file (or folder) in the system's file browser (on Linux: opens its folder).
    std::function<void (const juce::File& file)> reveal = [] (const juce::File& file) { revealInFileBrowser (file); };

    // Writes the export of a tile, 1 the WAV and 2 the MIDI file, and returns it.
    std::function<juce::File (PlimoProcessor& processor, int tile)> writeExport =
        [] (PlimoProcessor& processor, int tile) { return tile == 1 ? processor.exportWav() : processor.exportMidi(); };

    // Shows the menu asynchronously; result gets the chosen id, 0 when dismissed.
    std::function<void (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                        std::function<void (int)> result)>
        showMenu = [] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> result)
    { menu.showMenuAsync (options, std::move (result)); };

    // Launches the chooser (made with this title and these patterns) asynchronously; done
    // runs when it closes.
    std::function<void (juce::FileChooser& chooser, const juce::String& title, const juce::String& patterns, int flags,
                        std::function<void (const juce::FileChooser&)> done)>
        launchChooser = [] (juce::FileChooser& chooser, const juce::String&, const juce::String&, int flags,
                            std::function<void (const juce::FileChooser&)> done)
    { chooser.launchAsync (flags, std::move (done)); };
};
} // namespace plui
