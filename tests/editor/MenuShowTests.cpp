// Showing the popup menus: where they are anchored, what reaches the handler, and one real
// menu window of the panel opened under Xvfb.
#include "MenuTestSupport.h"
#include "MessagePump.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "PlimoEditor.h"

#include <gtest/gtest.h>

#include <tuple>

using editor_testing::PanelRig;
using namespace editor_testing::menus;

// The rig opens no window: it keeps each shown menu's screen area and result callback in
// rig.menus, so the test reads the anchor and answers the menu by hand.
TEST (Menus, ShownAtTheAnchorThroughAWrapperThatDropsDismissal)
{
    PanelRig rig;
    rig.content->showKeyMenu ({ 1076, 25, 114, 40 });
    ASSERT_EQ (rig.menus.size(), 1u);
    EXPECT_EQ (rig.menus[0].targetScreenArea, juce::Rectangle<int> (1076, 25, 114, 40));
    // 109 is the minor row for root 9 (100 + 9), so choosing it stores that key and turns the
    // automatic key off, as one undo entry.
    rig.menus[0].result (109); // La menor
    EXPECT_FALSE (rig.model().autoKey);
    EXPECT_EQ (rig.undoCount(), 1);

    // A dismissed menu (0) reaches no handler; anything chosen does. Anchors round to whole units.
    std::vector<int> results;
    juce::PopupMenu menu;
    // The float anchor rounds to the nearest whole unit: 10.4 gives 10, 20.6 gives 21, 30.2 gives
    // 30 and 40.7 gives 41.
    rig.content->showMenu (menu, { 10.4f, 20.6f, 30.2f, 40.7f }, [&results] (int id) { results.push_back (id); });
    EXPECT_EQ (rig.menus.back().targetScreenArea, juce::Rectangle<int> (10, 21, 30, 41));
    // 0 is what a dismissed menu returns, so the handler must not see it; the 7 that follows must
    // reach it.
    rig.menus.back().result (0);
    EXPECT_TRUE (results.empty());
    rig.menus.back().result (7);
    EXPECT_EQ (results, std::vector<int> { 7 });
}

TEST (Menus, RealPopupOfThePanelInTheMakersLook)
{
    // With no display there is no desktop to put a window on, so the test is skipped rather than
    // failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "a menu window needs a display (run under xvfb-run)";

    NoWindowFile clean;
    PlimoProcessor processor;
    auto editor = std::make_unique<PlimoEditor> (processor);
    // The editor goes on the desktop and the loop is pumped, so the panel is on screen before a
    // real menu is anchored to it.
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor_testing::pumpMessages (50);

    // The default seam: JUCE's own asynchronous menu.
    editor->content->showPresetMenu ({ 404, 25, 230, 40 });
    // Returns the first desktop component whose type name contains MenuWindow, or nullptr when no
    // menu is open.
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    const auto w = window->getWidth(), h = window->getHeight();
    ASSERT_GT (w, 20);
    // Paints the whole menu window into an image; r also keeps the text and glyphs that were
    // drawn.
    const auto r = editor_testing::record (w, h, [&] (juce::Graphics& g) { window->paintEntireComponent (g, false); });
    // The panel-unit anchor is turned into screen coordinates, the same space as the window's
    // screen bounds.
    const auto anchor = editor->content->localAreaToGlobal (juce::Rectangle<int> (404, 25, 230, 40));
    const auto placed = window->getScreenBounds();
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits at least 100 ms, then keeps pumping until no menu window is left.
    editor_testing::pumpUntil ([] { return openMenuWindow() == nullptr; }, 100);

    // The edge colour is the fill with the translucent colour laid over it; pixels inside the
    // bottom and at the left and top borders are checked against each within 1.
    const juce::Colour fill (0xff0b1018), edge = fill.overlaidWith (juce::Colour (0x8024c9ff));
    for (auto [x, y, colour] : { std::tuple (w - 3, h - 3, fill), std::tuple (w / 2, h - 6, fill),
                                 std::tuple (0, h / 2, edge), std::tuple (w / 2, 0, edge) })
        EXPECT_TRUE (editor_testing::allPixelsNear (r.image, { x, y, 1, 1 }, colour, 1));

    // The section header in Poppins Bold: the editor's look, not JUCE's default.
    const juce::String header ("PRESETSDEFABRICA");
    // The recorded text holds no spaces, so the header row is matched with its words run together.
    ASSERT_TRUE (r.renderer->text().startsWith (header)) << r.renderer->text();
    for (int i = 0; i < header.length(); ++i)
        EXPECT_EQ (r.glyphs()[(size_t) i].typefaceName + " " + r.glyphs()[(size_t) i].typefaceStyle, "Poppins Bold");
    EXPECT_TRUE (r.renderer->text().contains ("PerreoStutter01"));

    // Placed at the preset box on screen; dismissed, it changed nothing.
    EXPECT_LT (std::abs (placed.getX() - anchor.getX()), 12);
    EXPECT_TRUE (placed.getY() >= anchor.getBottom() - 2 || placed.getBottom() <= anchor.getY() + 2);
    // Dismissal delivers 0 to the handler, which runs nothing, so no undo entry exists.
    EXPECT_FALSE (processor.canUndo());
    EXPECT_EQ (openMenuWindow(), nullptr);

    // A menu still open when the window goes is closed by JUCE with 0, which runs nothing.
    editor->content->showMainMenu ({ 1244, 25, 40, 40 });
    ASSERT_NE (openMenuWindow(), nullptr);
    // Destroying the editor while its main menu is open must close that menu without choosing
    // anything.
    editor.reset();
    editor_testing::pumpUntil ([] { return openMenuWindow() == nullptr; }, 300);
    EXPECT_EQ (openMenuWindow(), nullptr);
    EXPECT_FALSE (processor.canUndo());
}

// Each editor has its own processor, so each undo list shows whether its own menu ran a choice.
TEST (Menus, ClosingOneWindowLeavesAnotherWindowsMenuOpen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "a menu window needs a display (run under xvfb-run)";

    NoWindowFile clean;
    PlimoProcessor first, second;
    auto closing = std::make_unique<PlimoEditor> (first);
    auto staying = std::make_unique<PlimoEditor> (second);
    for (auto* editor : { closing.get(), staying.get() })
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    editor_testing::pumpMessages (50);

    // The menus shown in a window's look and feel, on screen.
    const auto menusOf = [] (const PlimoEditor* editor)
    {
        int n = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow")
                                                    && c->isVisible() && &c->getLookAndFeel() == &editor->lookAndFeel)
                ++n;
        return n;
    };

    staying->content->showKeyMenu ({ 1076, 25, 114, 40 });
    // Both menus are open at once, one for each window.
    closing->content->showMainMenu ({ 1244, 25, 40, 40 });
    ASSERT_EQ (menusOf (staying.get()), 1);
    ASSERT_EQ (menusOf (closing.get()), 1);

    // After the closing editor is destroyed, the loop is pumped so the closing of its menu is
    // carried out before the checks.
    closing.reset();
    editor_testing::pumpMessages (300);
    EXPECT_EQ (menusOf (staying.get()), 1) << "the other window's menu stays open";
    auto* open = openMenuWindow();
    ASSERT_NE (open, nullptr);
    // The one menu left open must be the staying editor's and must still be modal.
    EXPECT_EQ (&open->getLookAndFeel(), &staying->lookAndFeel) << "only the closed window's menu went";
    EXPECT_TRUE (open->isCurrentlyModal (false));

    staying.reset();
    editor_testing::pumpMessages (300);
    EXPECT_EQ (openMenuWindow(), nullptr);
    EXPECT_FALSE (first.canUndo());
    // Neither closed menu ran a choice, so neither processor has anything to undo.
    EXPECT_FALSE (second.canUndo());
}
