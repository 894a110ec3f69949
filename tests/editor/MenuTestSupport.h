#pragma once

// Menus as text, the key names and small rig edits, for the popup menu tests.
#include "PanelRig.h"
#include "PlimoEditor.h"

#include <functional>
#include <typeinfo>

namespace editor_testing::menus
{
using editor_testing::utf8;

using editor_testing::setModel;

// One level of a menu as text, one row per "|": "id text", then " [x]" when ticked and
// " (off)" when disabled; "> text {rows}" for a sub-menu without an id, "---" for a
// separator, "## text" for a section header.
inline juce::String dump (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        const auto id = i.itemID != 0 ? juce::String (i.itemID) : juce::String();
        auto row = i.isSeparator          ? juce::String ("---")
                   : i.isSectionHeader    ? "## " + i.text
                   : i.subMenu != nullptr ? id + "> " + i.text + " {" + dump (*i.subMenu) + "}"
                                          : id + " " + i.text;
        row << (i.isTicked ? " [x]" : "") << (! i.isEnabled && ! i.isSectionHeader && ! i.isSeparator ? " (off)" : "");
        rows.add (row);
    }
    return rows.joinIntoString ("|");
}

// Rows "first + k" for k = 0 .. count - 1, named by the function, ticked at k == ticked.
inline juce::String numbered (int first, int count, std::function<juce::String (int)> name, int ticked = -1)
{
    juce::StringArray rows;
    for (int k = 0; k < count; ++k)
        rows.add (juce::String (first + k) + " " + name (k) + (k == ticked ? " [x]" : ""));
    return rows.joinIntoString ("|");
}

inline const char* const solfege[] = { "Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si" };

inline void setDensity (PanelRig& rig, float value)
{
    auto* p = rig.processor->parameters.getParameter (paramid::density);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline float density (PanelRig& rig)
{
    return rig.processor->parameters.getRawParameterValue (paramid::density)->load();
}

// Each test that opens a window leaves the shared window-scale file as it found none.
struct NoWindowFile
{
    NoWindowFile() { PlimoEditor::windowSizeFile().deleteFile(); }
    ~NoWindowFile() { PlimoEditor::windowSizeFile().deleteFile(); }
};

inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}
} // namespace editor_testing::menus
