/*
 * Sets up a JUCE V4 look from the shared palette and the first accent colour, and redraws popup
 * menus. Menus get a filled background with a half-transparent accent outline, section headers in
 * the bold weight, and item text drawn through drawFittedText from the symbol-text code rather
 * than by V4. The constructor installs the colours once; the drawing overrides read them back
 * through findColour, so a colour id changed elsewhere also changes the menus.
 */
#include "LookAndFeel.h"

#include "Palette.h"
#include "SharedGfx.h"
#include "SymbolText.h"

namespace kelv::kelv_default
{
namespace
{
// Holds the same value as palette entry 9; both menus and alert windows use it.
constexpr juce::uint32 menuBackground = 0xff0b1018;
}

LookAndFeel::LookAndFeel()
{
    setupColours();
}

void LookAndFeel::setupColours()
{
    const auto& p = palette();
    const auto accent = accentColours()[0];

    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (menuBackground));
    setColour (juce::PopupMenu::textColourId, p[0]);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, p[0]);
    setColour (juce::PopupMenu::headerTextColourId, p[1]);
    setColour (juce::Label::textColourId, p[0]);
    setColour (juce::TextEditor::textColourId, p[0]);
    setColour (juce::TextEditor::backgroundColourId, p[9]);
    setColour (juce::TextEditor::outlineColourId, p[3]);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.35f));
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::TextButton::textColourOffId, p[0]);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    // A fully transparent colour hides the border of the slider's text box.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (menuBackground));
    setColour (juce::AlertWindow::textColourId, p[0]);
    setColour (juce::AlertWindow::outlineColourId, accent);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // An alpha of 0x80 draws the outline at about half opacity.
    g.setColour (accentColours()[0].withAlpha ((juce::uint8) 0x80));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    // Weight 0 selects the regular face at a height of 14.
    return SharedGfx::font (14.0f, 0);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    // Weight 2 takes the bold face at the height of the menu font, keeping the header the same
    // size as the items.
    g.setFont (SharedGfx::font (getPopupMenuFont().getHeight(), 2));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // V2's placement: indented 12, the lower fifth of the row left free.
    drawFittedText (g, sectionName,
                    { area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f) },
                    juce::Justification::bottomLeft);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    // V4 draws everything but the text: highlight, tick or icon, sub-menu arrow, shortcut.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                             shortcutKeyText, icon, textColour);
    // Separators and empty items need nothing beyond what V4 has already drawn.
    if (isSeparator || text.isEmpty())
        return;

    // The text goes where V4 would put it, in V4's colour and font.
    if (isHighlighted && isActive)
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    else
        g.setColour ((textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId))
                         .withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    // These insets repeat V4's item layout: 1 pixel all round, then up to 5 at each side, so a
    // 60-pixel-wide item loses 3 per side.
    auto r = area.reduced (1);
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font may take at most 1/1.3 of the row: a 26-pixel inner row caps it at 20.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // A column one font-height wide is kept free for the tick, plus half that width again when
    // there is an icon.
    r.removeFromLeft (juce::roundToInt (maxFontHeight));
    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    // Leaves room for the sub-menu arrow, then a 3-pixel margin on the right.
    if (hasSubMenu)
        r.removeFromRight ((int) (0.6f * getPopupMenuFont().getAscent()));
    r.removeFromRight (3);

    drawFittedText (g, text, r, juce::Justification::centredLeft);
}
} // namespace kelv::kelv_default
