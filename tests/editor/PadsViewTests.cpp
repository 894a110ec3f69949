// The pads view: the texts and tags as drawn, the meters' glow from the published pad
// meters (also from MIDI through processBlock), the dimmed pads past the step count, the
// bars of each chop, the hint, and one capture of a real window.
#include "MessagePump.h"
#include "PadsViewTestSupport.h"
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "PlimoEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::PanelRig;
using editor_testing::pixelAt;
using editor_testing::utf8;
using namespace editor_testing::pads_view;

namespace
{
// Pad i's rectangle in design coordinates: four columns 199 apart and four rows 112 apart starting
// at (328, 140), each pad 187 by 100.
Rect padArea (int i)
{
    return { 328.0f + 199.0f * (float) (i % 4), 140.0f + 112.0f * (float) (i / 4), 187.0f, 100.0f };
}
Rect numberArea (int i)
{
    // The pad number's box at the top left. It ends at x + 42, two units before the tag box starts
    // at x + 44.
    return { padArea (i).getX() + 12, padArea (i).getY() + 8, 30, 24 };
} // clear of the tag
Rect noteArea (int i)
{
    // The note name's box at the top right, from x + 137 to x + 177, ten units short of the pad's
    // right edge.
    return { padArea (i).getX() + 137, padArea (i).getY() + 8, 40, 16 };
}
Rect tagArea (int i)
{
    // The tag box, between the number and the note name, two units lower than both.
    return { padArea (i).getX() + 44, padArea (i).getY() + 10, 100, 16 };
}
Rect waveArea (int i)
{
    // The box holding the chop's bars: 163 wide, leaving 12 units of margin on each side of the
    // 187-unit pad, and starting below all the text rows.
    return { padArea (i).getX() + 12, padArea (i).getY() + 46, 163, 42 };
}
// Pad i answers MIDI note 60 + i, named here from C3, so pad 15 is D#4.
const char* const noteNames[] = { "C3",  "C#3", "D3",  "D#3", "E3", "F3",  "F#3", "G3",
                                  "G#3", "A3",  "A#3", "B3",  "C4", "C#4", "D4",  "D#4" };

// The body of a pad at a row, as its vertical gradient gives it.
juce::Colour bodyAt (int i, int row, bool hot)
{
    // The hot and cold bodies use different gradient colours, but both run from the pad's top to
    // its bottom over 100 rows.
    const auto y = padArea (i).getY();
    const juce::ColourGradient body (juce::Colour (hot ? 0xff3a1f24 : 0xff2b2e34), 0, y,
                                     juce::Colour (hot ? 0xff21171a : 0xff1b1d21), 0, y + 100, false);
    // Each pixel row is sampled at its centre, row + 0.5. For example, row top + 36 sits at
    // position 0.365 of the gradient.
    return body.getColourAtPosition (((double) row + 0.5 - y) / 100.0);
}

// The centre panel's own fill at a row, where nothing is drawn over it.
juce::Colour panelAt (int row)
{
    // The panel's gradient runs from y = 92 to y = 692, 600 rows, sampled at the row's centre like
    // the pad body.
    const juce::ColourGradient panel (juce::Colour (0xff202328), 0, 92, juce::Colour (0xff15171b), 0, 692, false);
    return panel.getColourAtPosition (((double) row + 0.5 - 92.0) / 600.0);
}

juce::Colour ledOf (const juce::Image& image, Rect pill)
{
    // Reads a switch pill's LED, 13 units right of the pill's corner and 17 down, which is halfway
    // down the 34-high pills.
    return pixelAt (image, (int) pill.getX() + 13, (int) pill.getY() + 17);
}

// Counts the pixels in the area for which the test holds. The bounds are truncated to whole
// pixels, and the right and bottom edges are excluded.
int countPixels (const juce::Image& image, Rect area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
        for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            n += test (pixelAt (image, x, y)) ? 1 : 0;
    return n;
}

bool reddish (juce::Colour c)
{
    // Reddish means a strong red with little green; whitish needs all three channels above 150,
    // out of 255.
    return c.getRed() > 120 && c.getGreen() < 90;
}
bool whitish (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
}

// Two seconds of a decaying tone every quarter second: sixteen clear chops.
juce::File writeToneFile (const juce::File& file)
{
    // 96000 samples at the 48 kHz the file is written at make two seconds. The envelope restarts
    // every 12000 samples, which is a quarter second.
    constexpr int length = 96000;
    juce::AudioBuffer<float> audio (2, length);
    for (int s = 0; s < length; ++s)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, s, 0.7f * std::exp (-(float) (s % 12000) / 3000.0f) * (float) std::sin (0.03 * s));
    return testing_support::writeWav (file, audio, 48000.0, 16);
}

// Pixel checks of one pad: its body at an empty row, the outline in the middle of its top
// edge and of its left edge, and the panel just left of it.
void expectPad (const juce::Image& image, int i, bool hot, juce::Colour outline, bool dimmed = false)
{
    const auto left = (int) padArea (i).getX(), top = (int) padArea (i).getY();
    const auto expect = [&] (int x, int y, juce::Colour colour, const char* what)
    {
        // A dimmed pad is seen through the translucent overlay, so each expected colour becomes
        // that overlay laid over the undimmed one.
        if (dimmed)
            colour = colour.overlaidWith (juce::Colour (0x99101114));
        EXPECT_TRUE (editor_testing::isNear (pixelAt (image, x, y), colour, 3))
            << "pad " << i << " " << what << ": " << pixelAt (image, x, y).toString() << " vs " << colour.toString();
    };
    // Row top + 36 at the pad's middle column lies below every text box, which all end by top +
    // 32, and above the bars, which start at top + 46.
    expect (left + 93, top + 36, bodyAt (i, top + 36, hot), "body");
    // The outline can carry alpha, so an edge pixel is the body with the outline laid over it.
    expect (left + 93, top, bodyAt (i, top, hot).overlaidWith (outline), "top edge");
    expect (left, top + 50, bodyAt (i, top + 50, hot).overlaidWith (outline), "left edge");
    // The pixel two units left of the pad shows only the panel, outside any dimming overlay, so
    // the dimming is switched off for that check.
    dimmed = false;
    expect (left - 2, top + 50, panelAt (top + 50), "panel beside");
}
} // namespace

TEST (PadsView, TitleChipNamesAndDimmedPadsFollowTheStepCount)
{
    for (int steps : { 4, 8, 12, 16 })
    {
        SCOPED_TRACE (steps);
        PanelRig rig;
        setUp (*rig.processor, [steps] (pl::Model& m) { m.numSteps = steps; });
        const auto r = rig.paint();
        // The expected texts run together with no spaces, and utf8 supplies the strings holding
        // the middle dot and the arrow.
        EXPECT_EQ (r.renderer->textIn ({ 340, 108, 400, 14 }), utf8 ("SAMPLER·") + juce::String (steps) + "PADS");
        // The chip names the note range from C3 up to the last active pad's note; with 12 steps,
        // for example, it reads C3→B3.
        EXPECT_EQ (r.renderer->textIn ({ 920, 106, 78, 18 }), utf8 ("C3→") + noteNames[steps - 1]);

        // Each dimmed pad gets one flat fill in the overlay colour, so there are 16 - steps of
        // them, e.g. 4 with 12 steps.
        int overlays = 0;
        for (const auto& f : r.fills())
            overlays += ! f.isGradient() && f.colour() == juce::Colour (0x99101114) ? 1 : 0;
        EXPECT_EQ (overlays, 16 - steps);

        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (i);
            const bool active = i < steps;
            EXPECT_EQ (r.renderer->textIn (numberArea (i)), active ? juce::String (i + 1) : juce::String());
            EXPECT_EQ (r.renderer->textIn (noteArea (i)), active ? juce::String (noteNames[i]) : juce::String());
            // Pad 0 is outlined in accentRed and the others in plateOutline. No pad is hot while
            // the meters rest.
            expectPad (r.image, i, false, i == 0 ? plui::accentRed : plui::plateOutline, ! active);
        }
        EXPECT_EQ (r.renderer->glyphsIn (noteArea (0))[0].colour(), plui::textGrey);
    }
}

TEST (PadsView, TagsShowStutterTapeAndPitch)
{
    struct Case
    {
        int stutter;
        bool tape;
        float pitch;
        const char* tag;
    };
    // A tag puts xN first when the stutter is above 1, then TAPE, then the pitch in whole
    // semitones with its sign. A pitch of exactly 0 adds nothing; any other pitch is truncated
    // toward zero, so 0.4 shows +0st and -3.7 shows -3st.
    const Case cases[] = { { 1, false, 0.0f, "" },          { 8, true, -12.0f, "x8TAPE-12st" },
                           { 4, true, 7.0f, "x4TAPE+7st" }, { 1, false, 0.4f, "+0st" },
                           { 2, false, 0.0f, "x2" },        { 1, true, 0.0f, "TAPE" },
                           { 1, false, -3.7f, "-3st" },     { 16, false, 24.0f, "x16+24st" } };
    PanelRig rig;
    setUp (*rig.processor,
           [&] (pl::Model& m)
           {
               for (int i = 0; i < 8; ++i)
               {
                   m.pads[(size_t) i].stutter = cases[i].stutter;
                   m.pads[(size_t) i].tapeStop = cases[i].tape;
                   m.pads[(size_t) i].pitch = cases[i].pitch;
                   m.pads[(size_t) i].mute = i == 1; // a muted pad still shows its tag
                   // Pad 2 is reversed so that its cyan number can be checked below.
                   m.pads[(size_t) i].reverse = i == 2;
               }
           });
    const auto r = rig.paint();
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (cases[i].tag);
        EXPECT_EQ (r.renderer->textIn (tagArea (i)), cases[i].tag);
        for (const auto& g : r.renderer->glyphsIn (tagArea (i)))
        {
            // Every tag glyph is drawn in Bold orange, 9 units high.
            EXPECT_EQ (g.colour(), plui::accentOrange);
            EXPECT_NEAR (g.height, 9.0f, 1.0e-3f);
            EXPECT_EQ (g.typefaceStyle, "Bold");
        }
    }
    // The muted pad 1 still shows its number.
    EXPECT_EQ (r.renderer->textIn (numberArea (1)), "2");
    // Numbers in 18-unit Bold, a reversed pad's in cyan.
    for (int i = 0; i < 8; ++i)
    {
        const auto number = r.renderer->glyphsIn (numberArea (i)).at (0);
        EXPECT_EQ (number.colour(), i == 2 ? plui::accentCyan : plui::textWhite) << i;
        EXPECT_NEAR (number.height, 18.0f, 1.0e-3f);
        EXPECT_EQ (number.typefaceStyle, "Bold");
    }
}

TEST (PadsView, MetersMakePadsHot)
{
    struct Case
    {
        float meter;
        bool selected, hot;
        juce::Colour outline;
    };
    // A pad turns hot once its meter passes 0.05: 0.05 stays cold and 0.06 is hot. A hot pad's
    // outline is accentRed with the meter as its alpha, capped at 1, so a meter of 1.5 draws full
    // red. The selected pad keeps full accentRed whether it is hot or not.
    const Case cases[] = {
        { 0.0f, false, false, plui::plateOutline },
        { 0.05f, false, false, plui::plateOutline },
        { 0.06f, false, true, plui::accentRed.withAlpha (0.06f) },
        { 0.5f, false, true, plui::accentRed.withAlpha (0.5f) },
        { 1.5f, false, true, plui::accentRed },
        { 0.0f, true, false, plui::accentRed },
        { 0.3f, true, true, plui::accentRed }, // selection wins, at full alpha
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter) + (c.selected ? " selected" : ""));
        PanelRig rig;
        setUp (*rig.processor, [&] (pl::Model& m) { m.selectedPad = c.selected ? 5 : 0; });
        // The meter is written directly, where processBlock would publish it.
        rig.processor->padMeters[5].store (c.meter);
        const auto r = rig.paint();
        expectPad (r.image, 5, c.hot, c.outline);
        // The 2-unit outline of the selected pad reaches one row further in.
        const auto inner = pixelAt (r.image, (int) padArea (5).getX() + 93, (int) padArea (5).getY() + 1);
        EXPECT_EQ (inner.getRed() > 120, c.selected) << inner.toString();
        // Pad 6 has no meter and stays cold, so a meter lights only its own pad.
        expectPad (r.image, 6, false, plui::plateOutline);
    }
}

TEST (PadsView, NotesPlayedThroughProcessBlockLightTheirPads)
{
    juce::TemporaryFile temp (".wav");
    for (int k : { 0, 5, 15 })
    {
        SCOPED_TRACE (k);
        PanelRig rig;
        auto& p = *rig.processor;
        p.prepareToPlay (48000.0, 512);
        ASSERT_TRUE (p.loadFile (writeToneFile (temp.getFile())));
        setUp (p, [] (pl::Model& m) { m.selectedPad = 0; });

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer notes, quiet;
        // Note 60 + k plays pad k, and it is sent only in the first block.
        notes.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100), 0);
        // Each pads block multiplies the meters by 0.9: 0.9^28 is still above 0.05, 0.9^29 not.
        for (int block = 1; block <= 29; ++block)
        {
            buffer.clear();
            p.processBlock (buffer, block == 1 ? notes : quiet);
            // Only blocks 28 and 29 are painted: the last hot block and the first cold one.
            if (block < 28)
                continue;
            const auto r = rig.paint();
            const bool hot = block == 28;
            // Pad 0 is selected and keeps full red. Any other pad's outline follows its current
            // meter while hot and returns to plateOutline after.
            expectPad (r.image, k, hot,
                       k == 0 ? plui::accentRed
                              : (hot ? plui::accentRed.withAlpha (p.padMeters[k].load()) : plui::plateOutline));
            // A neighbour stays cold: pad 14 when k is 15, otherwise pad 15.
            expectPad (r.image, k == 15 ? 14 : 15, false, plui::plateOutline);
        }
    }
}

TEST (PadsView, BarsShowEachChopReversedOrMuted)
{
    juce::TemporaryFile temp (".wav");
    PanelRig rig;
    ASSERT_TRUE (rig.processor->loadFile (writeToneFile (temp.getFile())));
    // Applies an edit to the same rig, refreshes the overview and paints. It returns the sub-path
    // bounds of the last path fill lying wholly inside the pad's wave box, and passes that fill's
    // colour out through the reference. The vector is empty when no such fill exists.
    const auto barsOf = [&] (const Edit& edit, int pad, juce::Colour& colour)
    {
        setUp (*rig.processor, edit);
        rig.content->refreshOverview();
        const auto r = rig.paint();
        std::vector<juce::Rectangle<float>> bars;
        for (const auto& f : r.fills())
            if (f.kind == editor_testing::FillRecord::Kind::path && waveArea (pad).contains (f.bounds))
            {
                bars = editor_testing::subPathBounds (f.path);
                colour = f.colour();
            }
        return bars;
    };

    juce::Colour plain, reversed, muted, none;
    const auto forward = barsOf ({}, 0, plain);
    auto backward = barsOf ([] (pl::Model& m) { m.pads[0].reverse = true; }, 0, reversed);
    ASSERT_EQ (forward.size(), 54u); // one bar per three units of 163
    EXPECT_EQ (plain, plui::accentRed.withAlpha (0.9f));
    EXPECT_EQ (reversed, plui::accentCyan.withAlpha (0.9f));
    ASSERT_EQ (backward.size(), forward.size());
    // The reversed bars are the forward ones mirrored: bar b of one matches bar 53 - b of the
    // other in height.
    for (size_t b = 0; b < forward.size(); ++b)
        EXPECT_NEAR (backward[forward.size() - 1 - b].getHeight(), forward[b].getHeight(), 1.0e-3f) << b;

    barsOf (
        [] (pl::Model& m)
        {
            // Edits accumulate on the same rig, so pad 0 is reset first; this drops the reverse
            // set above before muting.
            m.pads[0] = {};
            m.pads[0].mute = true;
        },
        0, muted);
    // A muted pad keeps red bars but at a quarter alpha.
    EXPECT_EQ (muted, plui::accentRed.withAlpha (0.25f));
    EXPECT_TRUE (barsOf (
                     [] (pl::Model& m)
                     {
                         m.pads[0] = {};
                         // With 4 steps, pad 4 is dimmed and draws no bars.
                         m.numSteps = 4;
                     },
                     4, none)
                     .empty());
}

TEST (PadsView, PillsSwitchesAndHint)
{
    struct Case
    {
        bool live, captured, hint;
        int padMode;
        bool velocity, choke;
    };
    // The hint shows only when live with no loop captured. A captured loop, or not being live,
    // hides it. padMode 0, 1 and 2 select One-shot, Gate and Loop.
    const Case cases[] = { { true, false, true, 1, false, true },
                           { true, true, false, 0, true, false },
                           { false, false, false, 2, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.live) + (c.captured ? " captured" : ""));
        PanelRig rig;
        setUp (*rig.processor,
               [&] (pl::Model& m)
               {
                   m.live = c.live;
                   m.padMode = (PadMode) c.padMode;
                   m.velocity = c.velocity;
                   m.choke = c.choke;
               });
        // The capture flag is set directly, as the audio side would set it.
        rig.processor->loopCaptured.store (c.captured);
        const auto r = rig.paint();
        EXPECT_EQ (r.renderer->textIn (hintArea),
                   c.hint ? "Cargaunarchivo(arrastraloaqui)odalePLAYparacapturarlapista" : "");
        for (const auto& g : r.renderer->glyphsIn (hintArea))
            EXPECT_EQ (g.colour(), plui::accentOrange);

        EXPECT_EQ (r.renderer->textIn ({ 328, 614, 48, 34 }), "MODO");
        EXPECT_EQ (r.renderer->textIn (oneShot), "One-shot");
        EXPECT_EQ (r.renderer->textIn (gate), "Gate");
        EXPECT_EQ (r.renderer->textIn (loop), "Loop");
        EXPECT_EQ (r.renderer->textIn (velocity), utf8 ("Fuerza→Vol"));
        EXPECT_EQ (r.renderer->textIn (choke), "Choke(mono)");
        const auto lit = [&] (Rect pill, bool on)
        { EXPECT_EQ (ledOf (r.image, pill), on ? plui::accentRed : plui::ledOff); };
        lit (oneShot, c.padMode == 0);
        lit (gate, c.padMode == 1);
        lit (loop, c.padMode == 2);
        lit (velocity, c.velocity);
        lit (choke, c.choke);
        // The choke pill's text turns white when the switch is on and dim when it is off.
        EXPECT_EQ (r.renderer->glyphsIn (choke)[0].colour(), c.choke ? plui::textWhite : plui::textDim);
    }
}

TEST (PadsView, RealWindowShowsThePadsPage)
{
    // Without a display, no window can be put on the desktop.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "a window needs a display (run under xvfb-run)";

    juce::TemporaryFile temp (".wav");
    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (writeToneFile (temp.getFile())));
    setUp (p,
           [] (pl::Model& m)
           {
               m.numSteps = 12;
               m.selectedPad = 0;
           });
    // Pad 3's meter is set to full, so pad 3 draws hot.
    p.padMeters[3].store (1.0f);

    PlimoEditor editor (p);
    editor.addToDesktop (0);
    editor.setVisible (true);
    // The refresh timer reads the file's overview.
    ASSERT_TRUE (editor_testing::pumpUntil ([&] { return ! editor.content->peaks.empty(); }, 200));
    // The scale maps the editor's height to 900, so the snapshot is in design units; the width
    // check then confirms the 1440-wide layout.
    const auto image =
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 900.0f / (float) editor.getHeight());
    editor.removeFromDesktop();
    ASSERT_EQ (image.getWidth(), 1440);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        const bool active = i < 12;
        // Pad 0 is selected and pad 3 hot at full meter, so both are outlined in full red. With 12
        // steps, pads 12 to 15 are dimmed.
        expectPad (image, i, i == 3, i == 0 ? plui::accentRed : (i == 3 ? plui::accentRed : plui::plateOutline),
                   ! active);
        // Active pads show more than 10 whitish pixels in the number box and more than 100 reddish
        // pixels in the wave box; dimmed pads must fall under both counts.
        EXPECT_EQ (countPixels (image, numberArea (i), whitish) > 10, active);
        EXPECT_EQ (countPixels (image, waveArea (i), reddish) > 100, active);
        // The gaps right and below of each pad show the panel.
        const auto x = (int) padArea (i).getRight() + 6, y = (int) padArea (i).getY() + 50;
        // Only columns 0 to 2 have a gap to a pad on their right.
        if (i % 4 != 3)
        {
            EXPECT_TRUE (editor_testing::isNear (pixelAt (image, x, y), panelAt (y), 3));
        }
        EXPECT_TRUE (editor_testing::isNear (pixelAt (image, x - 100, y + 56), panelAt (y + 56), 3));
    }
    // No MIX knob over the pads, no hint with a file, the chip, the lit pills.
    EXPECT_TRUE (editor_testing::isNear (pixelAt (image, 720, 386), panelAt (386), 3));
    // Orange-like pixels (strong red, little blue) would be hint text; with a file loaded there
    // must be none.
    EXPECT_EQ (countPixels (image, hintArea, [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 90; }), 0);
    // The chip's note range is drawn in whitish text.
    EXPECT_GT (countPixels (image, { 930, 108, 58, 14 }, whitish), 10);
    // The expected LEDs: One-shot and the velocity switch are lit, and Gate, Loop and Choke are
    // off.
    for (auto [pill, on] :
         { std::pair (oneShot, true), { gate, false }, { loop, false }, { velocity, true }, { choke, false } })
        EXPECT_TRUE (editor_testing::isNear (ledOf (image, pill), on ? plui::accentRed : plui::ledOff, 3))
            << pill.toString();
}
