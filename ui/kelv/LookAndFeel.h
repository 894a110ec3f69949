#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::kelv_default
{
// The maker's default look for JUCE's stock widgets: the dark palette, and popup menus in
// Poppins with a thin cyan-blue outline. Menu texts go through the symbol fallback.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel(); // [message]

    // Installs the colour set; calling it again sets the same values.
    void setupColours(); // [message]

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override; // [message]
    juce::Font getPopupMenuFont() override;                                           // [message]

    // JUCE's version boldens the font, which drops the typeface for a system font: this one
    // keeps Poppins by taking the Bold face at the menu font's height.
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override; // [message]

    // V4's item, with its text drawn through the symbol fallback.
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override; // [message]
};
} // namespace kelv::kelv_default
