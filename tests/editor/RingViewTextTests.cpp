// The ring sequencer view's texts: the fixed labels, the capture hint, and each step's chop
// number and tag.
#include "Paint.h"
#include "PanelRig.h"
#include "RingViewPanelSupport.h"
#include "RingViewTestSupport.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using namespace editor_testing::ring_view;

TEST (RingView, FixedTexts)
{
    PanelRig rig;
    const auto r = rig.paint();
    const struct
    {
        Rect area;
        const char* text;
        juce::uint32 colour;
    } cases[] = {
        { { 340, 108, 400, 14 }, "TAMBOR·16SHOTS", 0xff858b96 },
        { { 990, 106, 74, 18 }, "●ADELANTE", 0xffff2d3d },
        { { 1070, 106, 60, 18 }, "◄REVERSA", 0xff27e1ff },
        { { 328, 628, 120, 12 }, "VARIACIÓN", 0xff858b96 },
        { { 900, 628, 212, 12 }, "ATAJOS", 0xff858b96 },
        { { 1042, 644, 70, 34 }, "Reset", 0xffc3c7ce },
        { { 946, 644, 90, 34 }, "Aleatorio", 0xffc3c7ce },
        { { 832, 644, 108, 34 }, "Todoreversa", 0xffc3c7ce },
        { { 339, 644, 23, 34 }, "A", 0xffeef0f3 },
        { { 383, 644, 23, 34 }, "B", 0xffc3c7ce },
        { { 427, 644, 23, 34 }, "C", 0xffc3c7ce },
        { { 471, 644, 23, 34 }, "D", 0xffc3c7ce },
    };
    for (const auto& c : cases)
    {
        // utf8 decodes the expected text, so "·", "●", "◄" and "Ó" compare as characters.
        EXPECT_EQ (r.renderer->textIn (c.area), utf8 (c.text));
        for (const auto& g : r.renderer->glyphsIn (c.area))
            EXPECT_EQ (g.colour().getARGB(), c.colour) << c.text;
    }
    // The header count follows numSteps, so after this edit it reads 8.
    setModel (rig, [] (pl::Model& m) { m.numSteps = 8; });
    EXPECT_EQ (rig.paint().renderer->textIn ({ 340, 108, 400, 14 }), utf8 ("TAMBOR·8SHOTS"));
}

TEST (RingView, CaptureHintOnlyWhileLiveAndWaiting)
{
    // The hint appears only when live and not captured. The other two pairs leave its area empty,
    // and textIn then returns an empty string.
    for (const auto& [live, captured] : { std::pair (true, false), std::pair (true, true), std::pair (false, false) })
    {
        PanelRig rig;
        setModel (rig, [live = live] (pl::Model& m) { m.live = live; });
        // The capture state lives on the processor, not in the model, so it is set directly.
        rig.processor->loopCaptured = captured;
        EXPECT_EQ (rig.paint().renderer->textIn ({ 610, 488, 220, 14 }),
                   live && ! captured ? "DalePLAY:captura1vuelta" : "");
    }
}

// A plain step 3 shows "4", its chop plus one; only the first two cases change the chop. When
// several settings are on, the tag shows just one: TAPE over stutter and pitch, x4 over pitch and
// gate, pitch over gate, and GATE over MUTE. A padlock comes before any of them.
TEST (RingView, ChopNumbersAndTags)
{
    const struct
    {
        int n;
        std::function<void (pl::Step&)> set;
        const char* number;
        juce::uint32 colour;
        const char* tag;
    } cases[] = {
        { 16, [] (pl::Step& s) { s.chop = 4; }, "5", 0xffeef0f3, "" },
        { 8, [] (pl::Step& s) { s.chop = 15; }, "16", 0xffeef0f3, "" }, // a leftover chop keeps its number
        { 16, [] (pl::Step& s) { s.reverse = true; }, "4", 0xff7eefff, "" },
        { 16, [] (pl::Step& s) { s.mute = s.reverse = true; }, "4", 0xff858b96, "MUTE" },
        { 12,
          [] (pl::Step& s)
          {
              s.tapeStop = true;
              s.stutter = 4;
              s.pitch = 3;
          },
          "4", 0xffeef0f3, "TAPE" },
        { 16,
          [] (pl::Step& s)
          {
              s.stutter = 4;
              s.pitch = 3;
              s.gate = true;
          },
          "4", 0xffeef0f3, "x4" },
        { 16,
          [] (pl::Step& s)
          {
              s.pitch = 12.7f;
              s.gate = true;
          },
          "4", 0xffeef0f3, "+12" },
        { 16, [] (pl::Step& s) { s.pitch = -5.9f; }, "4", 0xffeef0f3, "-5" },
        { 16, [] (pl::Step& s) { s.pitch = 0.5f; }, "4", 0xffeef0f3, "+0" },
        { 16, [] (pl::Step& s) { s.pitch = -0.5f; }, "4", 0xffeef0f3, "0" },
        { 16, [] (pl::Step& s) { s.gate = s.mute = true; }, "4", 0xff858b96, "GATE" },
        { 16,
          [] (pl::Step& s)
          {
              s.lock = true;
              s.stutter = 4;
          },
          "4", 0xffeef0f3, "🔒x4" },
        { 16, [] (pl::Step& s) { s.lock = true; }, "4", 0xffeef0f3, "🔒" },
        { 8, [] (pl::Step& s) { s.lock = s.mute = true; }, "4", 0xff858b96, "🔒MUTE" },
    };
    for (const auto& c : cases)
    {
        // The tag goes through utf8, so the padlock cases print readably in the trace.
        SCOPED_TRACE (juce::String (c.n) + " steps, tag " + utf8 (c.tag));
        PanelRig rig;
        setModel (rig,
                  [&c] (pl::Model& m)
                  {
                      // plainBank gives every step its own chop and no settings, so the case's
                      // change is the only one.
                      plainBank (m);
                      m.numSteps = c.n;
                      c.set (m.banks[0][3]);
                  });
        const auto r = rig.paint();
        // The number box is 32 by 18, at radius 244 on step 3's middle angle.
        const auto numberBox = boxAround (onRing (244.0f, middleOf (3, c.n)), 32.0f, 18.0f);
        EXPECT_EQ (r.renderer->textIn (numberBox), c.number);
        for (const auto& g : r.renderer->glyphsIn (numberBox))
            EXPECT_TRUE (g.colour().getARGB() == c.colour && g.height == (c.n > 12 ? 14.0f : 16.0f));
        EXPECT_EQ (tagAt (r, 3, c.n), utf8 (c.tag));
        // Step 2 is left plain, so a tag drawn in the wrong step's box would show up here.
        EXPECT_EQ (tagAt (r, 2, c.n), ""); // a plain neighbour
    }
}
