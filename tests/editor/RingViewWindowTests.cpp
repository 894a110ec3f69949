// One look at the ring through a real window on screen, read back from the X server.
#include "MessagePump.h"
#include "Pixels.h"
#include "PlimoEditor.h"
#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

using namespace editor_testing::ring_view;

// libX11 is loaded at run time, as JUCE loads it; its macros come last so they touch nothing above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace
{
// What the X server really shows in a window, pixel by pixel; empty when it cannot be read.
std::vector<juce::Colour> grabWindow (void* handle, int w, int h)
{
    std::vector<juce::Colour> pixels;
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return pixels;
    auto getImage =
        (XImage * (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) ) dlsym (x11, "XGetImage");
    auto closeDisplay = (int (*) (Display*)) dlsym (x11, "XCloseDisplay");
    Display* display = ((Display * (*) (const char*) ) dlsym (x11, "XOpenDisplay")) (nullptr);
    if (display == nullptr)
        return pixels;
    if (XImage* image = getImage (display, (Window) (juce::pointer_sized_uint) handle, 0, 0, (unsigned) w, (unsigned) h,
                                  AllPlanes, ZPixmap))
    {
        const auto channel = [] (unsigned long p, unsigned long mask)
        { return (juce::uint8) ((p & mask) >> __builtin_ctzl (mask)); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = XGetPixel (image, x, y);
                pixels.push_back (juce::Colour (channel (p, image->red_mask), channel (p, image->green_mask),
                                                channel (p, image->blue_mask)));
            }
        XDestroyImage (image);
    }
    closeDisplay (display);
    return pixels;
}
} // namespace

TEST (RingView, SequencerPageThroughARealWindow)
{
    PlimoProcessor processor;
    processor.applyEdit (
        [] (pl::Model& m)
        {
            plainBank (m);
            m.selectedStep = 0;
        },
        false);
    auto editor = std::make_unique<PlimoEditor> (processor);
    editor->setScale (0.85f);
    editor->scaleDirty = false; // leave the stored window size alone
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const int w = editor->getWidth(), h = editor->getHeight();
    const float s = (float) h / 900.0f;
    // A window reaching past the screen cannot be read back.
    ASSERT_TRUE (
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.contains (editor->getScreenBounds()));

    std::vector<juce::Colour> pixels;
    const auto at = [&] (juce::Point<float> p)
    { return pixels[(size_t) (juce::roundToInt (p.y * s) * w + juce::roundToInt (p.x * s))]; };
    const auto selected = onRing (155.0f, middleOf (0, 16)), plain = onRing (155.0f, middleOf (8, 16));
    // Until the first paint has reached the screen (a busy machine may take seconds).
    editor_testing::pumpUntil (
        [&]
        {
            pixels = grabWindow (editor->getWindowHandle(), w, h);
            return pixels.size() != (size_t) (w * h)
                   || (editor_testing::isNear (at (selected), juce::Colour (0xff2a1a1e), 3)
                       && editor_testing::isNear (at (plain), juce::Colour (0xff191b20), 3));
        },
        100);
    ASSERT_EQ (pixels.size(), (size_t) (w * h)) << "no window to read back";
    EXPECT_TRUE (editor_testing::isNear (at (selected), juce::Colour (0xff2a1a1e), 3))
        << at (selected).toDisplayString (true);
    EXPECT_TRUE (editor_testing::isNear (at (plain), juce::Colour (0xff191b20), 3))
        << at (plain).toDisplayString (true);
    EXPECT_TRUE (editor_testing::isNear (at (onRing (206.0f, twoPi / 16.0f)), juce::Colour (0xff0c0d10), 3));

    // The centre disc, around the MIX knob: lightest near (680, 346), darkening toward (840, 516).
    const auto gradientAt = [] (juce::Point<float> p)
    {
        const float t = std::min (1.0f, p.getDistanceFrom ({ 680, 346 })
                                            / juce::Point<float> (680, 346).getDistanceFrom ({ 840, 516 }));
        return juce::Colour (0xff3a3e46).interpolatedWith (juce::Colour (0xff121418), t);
    };
    for (const juce::Point<float> p : { juce::Point<float> (600, 330), { 720, 280 }, { 820, 440 }, { 700, 520 } })
        EXPECT_TRUE (editor_testing::isNear (at (p), gradientAt (p), 6))
            << p.toString() << " " << at (p).toDisplayString (true);
    EXPECT_GT (at ({ 600, 330 }).getBrightness(), at ({ 820, 440 }).getBrightness() + 0.05f);
    editor->removeFromDesktop();
}
