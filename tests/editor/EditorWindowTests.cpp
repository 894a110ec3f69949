// The plug-in window: its size and stored scale, its panel transform, a real window on
// the screen, and opening and closing it while audio runs.
#include "MessagePump.h"
#include "Pixels.h"
#include "PlimoEditor.h"
#include "ScreenCapture.h"
#include "WindowScale.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editor_testing;

namespace
{
// The same file the editor reads when it opens and writes when it closes; main points HOME at a
// fresh temporary folder, so the tests never touch the user's real setting.
juce::File scaleFile()
{
    return PlimoEditor::windowSizeFile();
}

// A directory of that name is removed as well, because one case creates it; each case then starts
// with no file of any kind.
void clearScaleFile()
{
    const auto f = scaleFile();
    if (f.isDirectory())
        f.deleteRecursively();
    f.deleteFile();
}
} // namespace

TEST (EditorWindow, OpensAtTheStoredScale)
{
    // The width and height expected for each stored text: the panel's 1440 by 900 times the scale,
    // e.g. 1.15 gives 1656 by 1035.
    struct Case
    {
        const char* what;
        const char* contents; // null: no file
        bool directory;
        int width, height;
    };
    // Unreadable, empty, zero or negative text falls back to 0.85 (1224 by 765); readable values
    // are held to 0.5 to 1.3, so 2 and 5 give 1872 by 1170 and 0.2 gives 720 by 450.
    const Case cases[] = {
        { "no file", nullptr, false, 1224, 765 },
        { "1.15", "1.15", false, 1656, 1035 },
        { "spaces and a line end", " 0.7\n", false, 1008, 630 },
        { "letters", "abc", false, 1224, 765 },
        { "negative", "-1", false, 1224, 765 },
        { "zero", "0", false, 1224, 765 },
        { "empty", "", false, 1224, 765 },
        { "above the range", "2", false, 1872, 1170 },
        { "below the range", "0.2", false, 720, 450 },
        { "far above", "5", false, 1872, 1170 },
        { "a directory of that name", nullptr, true, 1224, 765 },
    };
    PlimoProcessor p;
    for (const auto& c : cases)
    {
        clearScaleFile();
        if (c.directory)
            scaleFile().createDirectory();
        else if (c.contents != nullptr)
            scaleFile().replaceWithText (c.contents, false, false, "\n");
        // The stored bytes are kept so that, once the window closes, the file can be shown to be
        // left untouched.
        const auto before = c.contents != nullptr ? scaleFile().loadFileAsString() : juce::String();
        {
            PlimoEditor editor (p);
            EXPECT_EQ (editor.getWidth(), c.width) << c.what;
            EXPECT_EQ (editor.getHeight(), c.height) << c.what;
            // Opening at a stored, clamped or default scale does not mark the scale to be saved.
            EXPECT_FALSE (editor.scaleDirty) << c.what;
            // The panel is scaled by the window's height over 900, e.g. 765 / 900 = 0.85.
            EXPECT_EQ (editor.content->getTransform(), juce::AffineTransform::scale ((float) c.height / 900.0f))
                << c.what;
            // The panel keeps its design size; only the transform changes with the window.
            EXPECT_EQ (editor.content->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
        }
        // Closed without a resize: nothing written.
        if (c.directory)
            EXPECT_TRUE (scaleFile().isDirectory()) << c.what;
        else if (c.contents == nullptr)
            EXPECT_FALSE (scaleFile().exists()) << c.what;
        else
            EXPECT_EQ (scaleFile().loadFileAsString(), before) << c.what;
    }
    clearScaleFile();
}

TEST (EditorWindow, AResizeIsKeptExactlyAsText)
{
    struct Case
    {
        const char* what;
        std::function<void (PlimoEditor&)> resize;
        const char* written; // null: nothing written
    };
    // 700 / 900 = 0.7777 is stored as "0.778"; 769 / 900 = 0.854 rounds back to the default 0.85,
    // so nothing is written; choosing a scale from code always writes, even the same one; 3.0 is
    // held to 1.3.
    const Case cases[] = {
        { "dragged to a height of 700", [] (PlimoEditor& e) { e.setSize (1120, 700); }, "0.778" },
        { "769 at 0.85 is within rounding", [] (PlimoEditor& e) { e.setSize (1230, 769); }, nullptr },
        { "the same scale chosen again", [] (PlimoEditor& e) { e.setScale (0.85f); }, "0.850" },
        { "a scale chosen from a menu", [] (PlimoEditor& e) { e.setScale (1.0f); }, "1.000" },
        { "a scale beyond the range", [] (PlimoEditor& e) { e.setScale (3.0f); }, "1.300" },
    };
    PlimoProcessor p;
    for (const auto& c : cases)
    {
        clearScaleFile();
        {
            PlimoEditor editor (p);
            // The editor goes out of scope right after the resize, which is when the file is
            // written.
            c.resize (editor);
        }
        if (c.written == nullptr)
        {
            EXPECT_FALSE (scaleFile().exists()) << c.what;
            continue;
        }
        juce::MemoryBlock bytes;
        ASSERT_TRUE (scaleFile().loadFileAsData (bytes)) << c.what;
        EXPECT_EQ (bytes.toString(), c.written) << c.what << ": three decimals, no line end";
        // The length check rules out a line end or any other byte after the three decimals.
        EXPECT_EQ (bytes.getSize(), std::strlen (c.written)) << c.what;
    }

    // The next window opens at the kept scale.
    clearScaleFile();
    {
        PlimoEditor editor (p);
        editor.setSize (1120, 700);
        // In memory the scale stays exactly 700 / 900; only the file holds three decimals.
        EXPECT_NEAR (editor.scale, 700.0f / 900.0f, 1.0e-6f);
        EXPECT_TRUE (editor.scaleDirty);
    }
    PlimoEditor reopened (p);
    // The stored 0.778 times 900 is 700.2, which opens at a height of 700.
    EXPECT_EQ (reopened.getHeight(), 700);
    clearScaleFile();
}

TEST (EditorWindow, AHostThatIgnoresTheAspectRatioSeesTheBackground)
{
    clearScaleFile();
    PlimoProcessor p;
    PlimoEditor editor (p);
    // The width is wider than the 1.6 aspect ratio allows: 800 / 900 = 0.889 makes the panel 1280
    // wide, leaving the background from 1280 to 1600.
    editor.setSize (1600, 800);
    EXPECT_EQ (editor.content->getTransform(), juce::AffineTransform::scale (800.0f / 900.0f));
    juce::Image image (juce::Image::ARGB, 1600, 800, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    // (The framework's resize corner sits in the bottom right.)
    EXPECT_TRUE (allPixelsNear (image, { 1290, 0, 310, 760 }, juce::Colour (0xff0a0a0c)));
    EXPECT_FALSE (isNear (pixelAt (image, 1200, 400), juce::Colour (0xff0a0a0c), 2)) << "the panel reaches to 1280";
}

// A real window on the screen under Xvfb: what the X server shows is what the editor paints.
TEST (EditorWindow, ARealWindowShowsThePanel)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    clearScaleFile();
    PlimoProcessor p;
    PlimoEditor editor (p);
    editor.setTopLeftPosition (40, 30);
    editor.addToDesktop (0);
    editor.setVisible (true);
    // What the editor paints offscreen is the reference the screen capture is compared against.
    const auto painted = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Every seventh pixel in each direction is compared, and a sample counts as differing when it
    // is off by more than 12.
    const auto differingSamples = [&painted] (const juce::Image& shown)
    {
        int differing = 0;
        for (int y = 0; y < shown.getHeight(); y += 7)
            for (int x = 0; x < shown.getWidth(); x += 7)
                differing += isNear (pixelAt (shown, x, y), pixelAt (painted, x, y), 12) ? 0 : 1;
        return differing;
    };

    // A busy machine may take a while to map and paint the window.
    juce::Image shown;
    pumpUntil (
        [&]
        {
            shown = captureScreen (editor.getScreenBounds());
            // The check passes when fewer than one sample in fifty differs; at 1224 by 765 that is
            // (174 × 109) / 50 = 379 samples.
            return shown.isValid() && differingSamples (shown) < (shown.getWidth() / 7) * (shown.getHeight() / 7) / 50;
        },
        100);
    ASSERT_TRUE (shown.isValid());

    // Region by region: the panels' faces, top and bottom of their gradient.
    const auto at = [] (float x, float y)
    { return juce::Point<int> (juce::roundToInt (x * 0.85f), juce::roundToInt (y * 0.85f)); };
    struct Probe
    {
        const char* what;
        juce::Point<float> design;
        juce::Colour expected;
    };
    const Probe probes[] = {
        { "left panel, bottom", { 150, 686 }, juce::Colour (0xff15171b) },
        { "bottom panel, near its top", { 700, 712 }, juce::Colour (0xff202328) },
        { "right panel, bottom", { 1285, 686 }, juce::Colour (0xff15171b) },
    };
    for (const auto& probe : probes)
    {
        const auto pt = at (probe.design.x, probe.design.y);
        EXPECT_TRUE (isNear (pixelAt (shown, pt.x, pt.y), probe.expected, 10))
            << probe.what << ": " << pixelAt (shown, pt.x, pt.y).toDisplayString (true);
    }

    EXPECT_LT (differingSamples (shown), (shown.getWidth() / 7) * (shown.getHeight() / 7) / 50)
        << "the screen shows the panel";
    // The window leaves the desktop before the editor is destroyed at the end of the scope.
    editor.removeFromDesktop();
}

// Hosts open and close the editor while audio plays; the panel reads the captured loop
// the audio thread writes. Run under AddressSanitizer in CI.
TEST (EditorWindow, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    clearScaleFile();
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.numSteps = 4;
            m.division = 0;
            m.live = true;
        },
        false); // loops of half a beat

    // Shared with the audio thread: stop ends its loop, and blocks counts the processed blocks and
    // sets the sine's phase.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                // The comma joins both setSample calls into the loop's body. The left channel is a
                // sine at 0.02 radians per sample whose phase carries on across blocks; the right
                // channel is a constant 0.1.
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (0, i, 0.4f * std::sin (0.02f * (float) (blocks.load() * 256 + i))),
                        buffer.setSample (1, i, 0.1f);
                // Runs at the same time as the editors are built, ticked and destroyed on this
                // thread.
                p.processBlock (buffer, midi);
                blocks.fetch_add (1);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        auto editor = std::make_unique<PlimoEditor> (p);
        // Sixteen ticks let the panel read the loop the audio thread is capturing.
        for (int t = 0; t < 16; ++t)
            editor->content->tick();
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        // At i = 9, 19 and so on up to 49, the scale is set to 0.5, 0.6 and so on up to 0.9. The
        // file this writes makes the following editors open at that size.
        if (i % 10 == 9)
            editor->setScale (0.5f + 0.1f * (float) (i / 10));
    }
    stop.store (true);
    audio.join();
    // Confirms that audio really ran while the editors came and went.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (p.loopCaptured.load()) << "the panels read a loop that was being captured";
    clearScaleFile();
}
