// The maker's look and feel: its colour set, the popup menu background, font, section
// headers and items, and a real menu window painted through the recording renderer.
#include "MessagePump.h"
#include "Pixels.h"
#include "RecordingRenderer.h"
#include "kelv/LookAndFeel.h"
#include "kelv/SharedGfx.h"

#include <gtest/gtest.h>

#include <typeinfo>

using editor_testing::record;
using kelv::kelv_default::LookAndFeel;

namespace
{
// Pairs a JUCE colour id with the ARGB value the look and feel must hold for it.
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// The full colour set; both expectColourSet and the hot-pink overwrite in InstallsTheColourSet
// walk it, so an entry added here is checked in both places.
const ColourEntry colourSet[] {
    { juce::PopupMenu::backgroundColourId, 0xff0b1018 },
    { juce::PopupMenu::textColourId, 0xffe9eef8 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0x3824c9ff },
    { juce::PopupMenu::highlightedTextColourId, 0xffe9eef8 },
    { juce::PopupMenu::headerTextColourId, 0xff7c879a },
    { juce::Label::textColourId, 0xffe9eef8 },
    { juce::TextEditor::textColourId, 0xffe9eef8 },
    { juce::TextEditor::backgroundColourId, 0xff0b1018 },
    { juce::TextEditor::outlineColourId, 0xff1c2432 },
    { juce::TextEditor::focusedOutlineColourId, 0xff24c9ff },
    { juce::TextEditor::highlightColourId, 0x5924c9ff },
    { juce::CaretComponent::caretColourId, 0xff24c9ff },
    { juce::TextButton::textColourOffId, 0xffe9eef8 },
    { juce::TextButton::textColourOnId, 0xffffffff },
    { juce::Slider::textBoxOutlineColourId, 0x00000000 },
    { juce::AlertWindow::backgroundColourId, 0xff0b1018 },
    { juce::AlertWindow::textColourId, 0xffe9eef8 },
    { juce::AlertWindow::outlineColourId, 0xff24c9ff },
};

// Fails per entry and prints the id in hex, so a failing colour can be found in the table.
void expectColourSet (LookAndFeel& lnf)
{
    for (auto& e : colourSet)
        EXPECT_EQ (lnf.findColour (e.id).getARGB(), e.argb) << "colour id 0x" << juce::String::toHexString (e.id);
}

// Composites argb over background using argb's alpha, which predicts how a translucent colour
// reads once painted onto an opaque fill.
juce::Colour over (juce::Colour background, juce::uint32 argb)
{
    return background.overlaidWith (juce::Colour (argb));
}

// V4 itself, with the same font, to compare where item texts go.
struct V4WithPoppins : juce::LookAndFeel_V4
{
    // Only the font is overridden, so glyph positions from this class are V4's own layout in the
    // same typeface.
    juce::Font getPopupMenuFont() override { return kelv::SharedGfx::font (14.0f, 0); }
};
} // namespace

// A freshly built look and feel already holds the set.
TEST (LookAndFeel, InstallsTheColourSet)
{
    LookAndFeel lnf;
    expectColourSet (lnf);

    // Every entry is spoiled first, so setupColours is seen writing each colour back rather than
    // leaving it alone.
    for (auto& e : colourSet)
        lnf.setColour (e.id, juce::Colours::hotpink);
    lnf.setupColours();
    expectColourSet (lnf);
    // A second call leaves the same colours.
    lnf.setupColours();
    expectColourSet (lnf);
}

TEST (LookAndFeel, PopupFontIsPoppinsRegular14)
{
    LookAndFeel lnf;
    const auto font = lnf.getPopupMenuFont();
    EXPECT_EQ (font.getTypefaceName(), "Poppins");
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    // Pointer equality shows the font uses the shared regular typeface object, not just one with
    // the same name.
    EXPECT_EQ (font.getTypefacePtr(), kelv::SharedGfx::getInstance()->regular);
}

TEST (LookAndFeel, PopupBackgroundWithHalfOpaqueOutline)
{
    LookAndFeel lnf;
    // Renders the background into a 200 by 100 recording; r.image holds the resulting pixels.
    const auto r = record (200, 100, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 200, 100); });
    const juce::Colour fill (0xff0b1018);
    // The outline colour has alpha 0x80, so the border must read as that colour composited over
    // the fill, not as the raw value.
    const auto edge = over (fill, 0x8024c9ff);

    struct Probe
    {
        juce::Rectangle<int> area;
        juce::Colour colour;
    };
    // The interior inside a one-pixel border must be plain fill, and each of the four one-pixel
    // edge strips must be the blended outline.
    const Probe probes[] {
        { { 1, 1, 198, 98 }, fill }, { { 0, 0, 200, 1 }, edge },   { { 0, 99, 200, 1 }, edge },
        { { 0, 0, 1, 100 }, edge },  { { 199, 0, 1, 100 }, edge },
    };
    // A tolerance of 1 per channel absorbs rounding in the blend.
    for (auto& p : probes)
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, p.area, p.colour, 1)) << p.area.toString();
}

TEST (LookAndFeel, SectionHeaderKeepsPoppins)
{
    LookAndFeel lnf;
    const auto r = record (300, 30,
                           [&] (juce::Graphics& g) {
                               lnf.drawPopupMenuSectionHeader (g, { 0, 0, 300, 30 }, "PRESETS DE FABRICA");
                           });
    // The recorded text has no spaces, so spaces produce no glyphs and the loop below sees only
    // letters.
    ASSERT_EQ (r.renderer->text(), "PRESETSDEFABRICA");
    for (auto& g : r.glyphs())
    {
        EXPECT_EQ (g.typefaceName, "Poppins");
        EXPECT_EQ (g.typefaceStyle, "Bold");
        // The same object check as for the regular font, here against the shared bold typeface.
        EXPECT_EQ (g.font.getTypefacePtr(), kelv::SharedGfx::getInstance()->bold);
        EXPECT_FLOAT_EQ (g.height, 14.0f);
        // The header colour is the colour set's PopupMenu::headerTextColourId entry.
        EXPECT_EQ (g.colour().getARGB(), 0xff7c879au);
    }
    // V2's place: 12 in from the left, standing on the lower edge of the top four fifths.
    EXPECT_NEAR (r.glyphs().front().baseline.x, 12.0f, 1.5f);
    // The header area is 30 high, so four fifths is 24, and the first glyph's box must end there.
    EXPECT_NEAR (r.glyphs().front().box.getBottom(), 24.0f, 1.0e-3f);
}

TEST (LookAndFeel, ItemTextGoesThroughTheFallbackWhereV4PutsIt)
{
    struct Case
    {
        bool highlighted, active, ticked, subMenu;
        // The ARGB expected on every glyph for this combination of flags.
        juce::uint32 textArgb;
    };
    const Case cases[] {
        { false, true, false, false, 0xffe9eef8 },
        { true, true, true, false, 0xffe9eef8 },
        { false, false, false, true, 0x80e9eef8 }, // disabled: half alpha
        { true, false, true, true, 0x80e9eef8 },   // highlight only shows on active items
    };
    LookAndFeel lnf;
    V4WithPoppins v4;
    // Gives V4 the same text colour; against V4 only glyph positions are compared.
    v4.setColour (juce::PopupMenu::textColourId, lnf.findColour (juce::PopupMenu::textColourId));

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.highlighted ? "highlighted " : "") + (c.active ? "active " : "")
                      + (c.ticked ? "ticked " : "") + (c.subMenu ? "sub-menu" : ""));
        const juce::Rectangle<int> row (0, 0, 240, 24);
        // Draws one 240 by 24 item row with the case's flags through whichever look and feel is
        // passed, so both sides go through one call.
        const auto item = [&] (juce::LookAndFeel_V4& l, const juce::String& text)
        {
            return record (240, 24,
                           [&] (juce::Graphics& g) {
                               l.drawPopupMenuItem (g, row, false, c.active, c.highlighted, c.ticked, c.subMenu, text,
                                                    {}, nullptr, nullptr);
                           });
        };

        // The first character comes out of a fallback typeface while the rest stays Poppins
        // Regular; the space again yields no glyph.
        const auto ours = item (lnf, juce::String (juce::CharPointer_UTF8 ("◎ Reggaetón")));
        ASSERT_EQ (ours.renderer->text(), juce::String (juce::CharPointer_UTF8 ("◎Reggaetón")));
        EXPECT_EQ (ours.glyphs()[0].typefaceName, "DejaVu Sans");
        // Index 0 is the fallback glyph checked above, so the Poppins checks start at 1.
        for (size_t i = 1; i < ours.glyphs().size(); ++i)
        {
            EXPECT_EQ (ours.glyphs()[i].typefaceName, "Poppins");
            EXPECT_EQ (ours.glyphs()[i].typefaceStyle, "Regular");
        }
        for (auto& g : ours.glyphs())
        {
            EXPECT_EQ (g.colour().getARGB(), c.textArgb);
            EXPECT_FLOAT_EQ (g.height, 14.0f);
        }

        // The highlight shows only when the item is both highlighted and active; the last case,
        // highlighted but inactive, must paint none.
        const bool lit = c.highlighted && c.active;
        // All 16 pixels of the 4 by 4 square at (1, 1) must match the highlight blended over black
        // when the row is lit, and none of them otherwise.
        EXPECT_EQ (
            editor_testing::countPixelsNear (ours.image, { 1, 1, 4, 4 }, over (juce::Colours::black, 0x3824c9ff), 1),
            lit ? 16 : 0);

        // A plain text lands on V4's own glyph positions.
        const auto mine = item (lnf, "Trap"), theirs = item (v4, "Trap");
        ASSERT_EQ (mine.renderer->text(), theirs.renderer->text());
        // Each glyph's x must match V4's to within 1e-3, so the plain-text layout is V4's.
        for (size_t i = 0; i < mine.glyphs().size(); ++i)
            EXPECT_NEAR (mine.glyphs()[i].baseline.x, theirs.glyphs()[i].baseline.x, 1.0e-3f);
    }
}

TEST (LookAndFeel, OpenMenuWindowLooksTheMakersWay)
{
    // A real menu window needs a display, so without DISPLAY the test is skipped rather than
    // failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "a menu window needs a display (run under xvfb-run)";

    LookAndFeel lnf;
    juce::PopupMenu sizes;
    sizes.addItem (185, "85 %");
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lnf);
    menu.addSectionHeader ("PRESETS DE FABRICA");
    // Enabled and ticked, so the tick path is painted as well.
    menu.addItem (1, "Perreo Stutter 01", true, true);
    menu.addItem (2, "Trap Rolls");
    menu.addSubMenu (juce::String (juce::CharPointer_UTF8 ("Tamaño de la ventana")), sizes);

    // Opens asynchronously; the window is then looked up among the desktop's components.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 20, 20 }));

    // The menu window is JUCE's private class; it is the desktop window of that name.
    auto& desktop = juce::Desktop::getInstance();
    juce::Component* window = nullptr;
    // Matches by dynamic type name; if several components match, the last one found is used.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            window = c;
    ASSERT_NE (window, nullptr);
    // A width beyond the 20-pixel target area shows the window has been laid out with its items.
    ASSERT_GT (window->getWidth(), 20);

    const auto w = window->getWidth(), h = window->getHeight();
    // Paints the window and its children into the recording.
    const auto r = record (w, h, [&] (juce::Graphics& g) { window->paintEntireComponent (g, false); });
    // Closes the menu and runs pending messages so the window is gone before lnf, which it draws
    // with, is destroyed at the end of the test.
    juce::PopupMenu::dismissAllActiveMenus();
    editor_testing::pumpMessages (100);

    const juce::Colour fill (0xff0b1018);
    // Mid-height on the left edge must show the blended outline.
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { 0, h / 2, 1, 1 }, over (fill, 0x8024c9ff), 1));
    // Three pixels in from the bottom-right corner lies inside the border, so it must be plain
    // fill.
    EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { w - 3, h - 3, 1, 1 }, fill, 1));

    const auto header = juce::String ("PRESETSDEFABRICA");
    ASSERT_TRUE (r.renderer->text().startsWith (header)) << r.renderer->text();
    // The header's glyphs come first, as the startsWith check proved: they must be bold in the
    // header colour, and every later glyph regular in the text colour.
    for (size_t i = 0; i < r.glyphs().size(); ++i)
    {
        const auto& g = r.glyphs()[i];
        const bool inHeader = (int) i < header.length();
        EXPECT_EQ (g.typefaceName, "Poppins") << i;
        EXPECT_EQ (g.typefaceStyle, inHeader ? "Bold" : "Regular") << i;
        EXPECT_EQ (g.colour().getARGB(), inHeader ? 0xff7c879au : 0xffe9eef8u) << i;
    }
    // The sub-menu's title is painted too; the recorded text drops its spaces.
    EXPECT_TRUE (r.renderer->text().contains (juce::String (juce::CharPointer_UTF8 ("Tamañodelaventana"))));
}
