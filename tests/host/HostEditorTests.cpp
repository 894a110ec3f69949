// The editor of the built module, opened as a host opens it and read back from the X server.
#include "HostSupport.h"
#include "MessagePump.h"
#include "Pixels.h"
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

using namespace host_support;

namespace
{
// What a desktop host process has and a bare test program under Xvfb lacks. No window
// manager runs there, so the atoms one creates do not exist, and JUCE's window code asks
// for them only if they exist (and may hand the X server a 0 it refuses): this connection
// creates them and stays open so that the server keeps them. And hosts keep going past X
// errors with a handler of their own (the embedding of a plug-in's window by a second copy
// of JUCE on its own connection raises some); Xlib's default handler ends the process.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
            XInternAtom (display, name, False);
        XSync (display, False);
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display = XOpenDisplay (nullptr);
};
} // namespace

TEST (HostVst3, ItsEditorShowsThePanelOnScreen)
{
    if (! editor_testing::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const WindowManagerAtoms atoms;

    Vst3Module module;
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (30, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The panel at its design size of 1440 x 900, scaled by height / 900.
    const double scale = editor->getHeight() / 900.0;
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.6, 0.01);

    struct Probe
    {
        const char* what;
        juce::Point<double> design;
        juce::Colour expected;
    };
    const Probe probes[] = {
        { "left panel, bottom", { 150, 686 }, juce::Colour (0xff15171b) },
        { "bottom panel, near its top", { 700, 712 }, juce::Colour (0xff202328) },
        { "right panel, bottom", { 1285, 686 }, juce::Colour (0xff15171b) },
    };
    const auto pixelOf = [&] (const juce::Image& shown, const Probe& probe)
    {
        return editor_testing::pixelAt (shown, juce::roundToInt (probe.design.x * scale),
                                        juce::roundToInt (probe.design.y * scale));
    };
    const auto allShown = [&] (const juce::Image& shown)
    {
        for (const auto& probe : probes)
            if (! editor_testing::isNear (pixelOf (shown, probe), probe.expected, 10))
                return false;
        return true;
    };

    // A busy machine may take a while to map and paint the window.
    juce::Image shown;
    editor_testing::pumpUntil (
        [&]
        {
            shown = editor_testing::captureScreen (editor->getScreenBounds());
            return shown.isValid() && allShown (shown);
        },
        200);
    ASSERT_TRUE (shown.isValid());
    for (const auto& probe : probes)
        EXPECT_TRUE (editor_testing::isNear (pixelOf (shown, probe), probe.expected, 10))
            << probe.what << ": " << pixelOf (shown, probe).toDisplayString (true);

    editor->removeFromDesktop();
    editor.reset();
}
