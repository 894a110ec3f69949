// The main panel's frame: click-zone dispatch, the selected record, the refresh schedule
// tick by tick, and the source overview computed from known audio.
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
const juce::Rectangle<int> whole {}, centre { 306, 92, 828, 600 }, strip { 20, 708, 700, 172 },
    ringArea { 420, 96, 600, 600 }, readouts { 920, 20, 280, 60 };

// The pixel at the panel's right edge that goes with every partial repaint is left out.
std::string describe (const std::vector<juce::Rectangle<int>>& areas)
{
    std::string s;
    for (const auto& a : areas)
        if (a.getX() != 1439 || a.getWidth() != 1)
            s += a.isEmpty() ? "all "
                             : (a == centre     ? "centre "
                                : a == strip    ? "strip "
                                : a == ringArea ? "ring "
                                : a == readouts ? "readouts "
                                                : "other ");
    return s;
}
} // namespace

TEST (Frame, TheFirstZoneContainingThePressRunsAndZonesAreHalfOpen)
{
    PanelRig rig;
    auto& c = *rig.content;
    c.hitZones.clear();
    std::vector<int> ran;
    c.addHitZone ({ 100, 100, 50, 50 }, [&] (const juce::MouseEvent&) { ran.push_back (1); });
    c.addHitZone ({ 120, 120, 50, 50 }, [&] (const juce::MouseEvent&) { ran.push_back (2); });
    struct Case
    {
        juce::Point<float> at;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { 130, 130 }, { 1 } },                             // both contain it: the first registered wins
        { { 100, 100 }, { 1 } },                             // left and top edges are inside
        { { 150, 130 }, { 2 } },                             // the right edge of the first is outside
        { { 169.9f, 169.9f }, { 2 } }, { { 170, 170 }, {} }, // right and bottom edges of the second are outside
        { { 99.9f, 100 }, {} },
    };
    for (const auto& k : cases)
    {
        ran.clear();
        rig.repaints.clear();
        const bool hit = c.dispatchHitZone (mouseEventAt (c, k.at));
        EXPECT_EQ (ran, k.expected) << k.at.toString();
        EXPECT_EQ (hit, ! k.expected.empty());
        EXPECT_EQ (rig.repaints.size(), k.expected.empty() ? 0u : 1u) << "a hit repaints the whole panel";
    }
}

TEST (Frame, EditIsOneUndoEntryAndAPublication)
{
    PanelRig rig;
    const int generation = rig.generation();
    rig.content->edit ([] (pl::Model& m) { m.style = 3; });
    EXPECT_EQ (rig.undoCount(), 1);
    EXPECT_EQ (rig.generation(), generation + 1);
    EXPECT_EQ (rig.model().style, 3);
    EXPECT_EQ (describe (rig.repaints), "all ");
}

TEST (Frame, SelectedRecordFollowsTheMode)
{
    pl::Model m;
    m.selectedStep = 5;
    m.selectedPad = 9;
    m.currentBank = 7; // clamped to the last bank
    plui::Content::selectedRecord (m).pitch = 3.0f;
    EXPECT_EQ (m.banks[3][5].pitch, 3.0f);
    m.mode = PlayMode::pads;
    plui::Content::selectedRecord (m).pitch = -2.0f;
    EXPECT_EQ (m.pads[9].pitch, -2.0f);
    EXPECT_EQ (m.banks[3][5].pitch, 3.0f);
}

TEST (Frame, SectionTitleIsALitLedAndTrackedGreyText)
{
    PanelRig rig;
    const auto r = record (400, 40, [&] (juce::Graphics& g) { rig.content->paintSectionTitle (g, 40, 10, "CORTE"); });
    EXPECT_EQ (r.renderer->textIn ({ 52, 10, 400, 14 }), "CORTE");
    for (const auto& glyph : r.glyphs())
    {
        EXPECT_EQ (glyph.colour(), juce::Colour (0xff858b96));
        EXPECT_EQ (glyph.typefaceStyle, "Bold");
        EXPECT_NEAR (glyph.height, 10.0f, 1.0e-3f);
    }
    EXPECT_EQ (pixelAt (r.image, 43, 17), plui::accentRed) << "the LED at (x + 3, y + 7)";
}

// Tick by tick, with the current step, the generation and the captured flag unchanged: the
// first tick paints everything, the quiet ones nothing (the sixth and fifteenth included:
// nothing they show has changed).
TEST (Frame, RefreshScheduleInBothModes)
{
    for (const bool pads : { false, true })
    {
        PanelRig rig;
        rig.content->edit ([pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; });
        std::vector<std::string> ticks;
        for (int t = 1; t <= 31; ++t)
        {
            rig.repaints.clear();
            rig.content->tick();
            ticks.push_back (describe (rig.repaints));
        }
        SCOPED_TRACE (pads ? "pads" : "sequencer");
        EXPECT_EQ (ticks[0], "all "); // tick 1: the generation was never seen
        for (size_t t = 1; t < ticks.size(); ++t)
            EXPECT_EQ (ticks[t], "") << "tick " << t + 1;

        // A publication: everything afresh at the next tick.
        rig.processor->publishSnapshot();
        rig.repaints.clear();
        rig.content->tick();
        EXPECT_EQ (describe (rig.repaints), "all ");

        // A newly captured loop: its hint goes (no loop reached the overview yet).
        rig.processor->loopCaptured.store (true);
        rig.repaints.clear();
        rig.content->tick();
        EXPECT_EQ (describe (rig.repaints), "other ");

        // The playing step moves: in the ring, the needle shows and the step's segment lights.
        rig.processor->currentStep.store (3);
        rig.repaints.clear();
        rig.content->tick();
        EXPECT_EQ (describe (rig.repaints), pads ? "" : "other other ");
    }
}

//============================================================================== overview
namespace
{
juce::AudioBuffer<float> ramp (int n)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, i, (float) i / (float) n);
        b.setSample (1, i, -0.5f * (float) i / (float) n);
    }
    return b;
}

ChopView evenChops (int first, int length, int count)
{
    ChopView v;
    for (int c = 0; c < 16; ++c)
    {
        v.starts[c] = first + c * length;
        v.lengths[c] = length;
    }
    v.numChops = count;
    return v;
}
} // namespace

TEST (Frame, OverviewColumnsAndMarkersOfAKnownSpan)
{
    // 10 000 samples whose 16 chops cover 500..9500: span 9000, 12.857 samples a column.
    const auto audio = ramp (10000);
    const auto chops = evenChops (500, 562, 16); // 500 + 16 x 562 = 9492
    std::vector<float> peaks, markers;
    auto spanEnd = [&] { return 500 + 16 * 562; };
    plui::Content::computeOverview (audio, 10000, chops, 16, peaks, markers);
    ASSERT_EQ (peaks.size(), 700u);
    ASSERT_EQ (markers.size(), 16u);
    const double span = spanEnd() - 500;
    const double k = span / 700.0;
    for (int i : { 0, 1, 350, 699 })
    {
        const int a = 500 + (int) (i * k), b = std::min (500 + (int) ((i + 1) * k), 10000);
        float expected = 0.0f;
        for (int s = a; s < b; s += 2) // every other sample of the column
            expected = std::max (expected, (float) s / 10000.0f);
        EXPECT_FLOAT_EQ (peaks[(size_t) i], expected) << i;
    }
    EXPECT_FLOAT_EQ (markers[0], 0.0f);
    EXPECT_FLOAT_EQ (markers[8], (float) (8 * 562) / (float) span);

    // The marker of a chop starting at 5 000 in a 500..9 500 span sits at one half.
    auto centred = evenChops (500, 4500, 2);
    plui::Content::computeOverview (audio, 10000, centred, 2, peaks, markers);
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_FLOAT_EQ (markers[1], 0.5f);
}

TEST (Frame, OverviewSpanEdges)
{
    const auto audio = ramp (4000);
    std::vector<float> peaks, markers;
    struct Case
    {
        const char* what;
        int first, length, chopsCounted, expectedColumns, expectedMarkers;
    };
    const Case cases[] = {
        { "a span of 699 samples", 0, 699, 1, 0, 0 },
        { "exactly 700: a column per sample", 100, 700, 1, 700, 1 },
        { "four steps of sixteen chops: only four count", 0, 250, 4, 700, 4 },
        { "three steps: a span under 700", 0, 200, 3, 0, 0 },
    };
    for (const auto& c : cases)
    {
        plui::Content::computeOverview (audio, 4000, evenChops (c.first, c.length, 16), c.chopsCounted, peaks, markers);
        EXPECT_EQ ((int) peaks.size(), c.expectedColumns) << c.what;
        EXPECT_EQ ((int) markers.size(), c.expectedMarkers) << c.what;
    }
    // 700 columns of one sample each read both channels.
    plui::Content::computeOverview (audio, 4000, evenChops (100, 700, 16), 1, peaks, markers);
    EXPECT_FLOAT_EQ (peaks[10], 110.0f / 4000.0f);
}

TEST (Frame, ChopEndFollowsTheMarkersOrTheStepShare)
{
    PanelRig rig;
    auto& c = *rig.content;
    c.chopMarkers = { 0.0f, 0.25f, 0.5f, 0.75f };
    c.chopCount = 4;
    EXPECT_FLOAT_EQ (c.chopEnd (1), 0.5f);
    EXPECT_FLOAT_EQ (c.chopEnd (3), 1.0f);
    c.chopMarkers.clear();
    c.chopCount = 8;
    EXPECT_FLOAT_EQ (c.chopStart (2), 0.25f);
    EXPECT_FLOAT_EQ (c.chopEnd (2), 0.375f);
}

TEST (Frame, AFreshPanelHasNoOverviewAndALoadedFileGivesOne)
{
    PanelRig rig;
    EXPECT_TRUE (rig.content->peaks.empty());
    EXPECT_TRUE (rig.content->chopMarkers.empty());
    EXPECT_EQ (rig.content->chopCount, rig.model().numSteps);

    testing_support::TempFolder temp;
    const auto file = testing_support::writeWav (temp.file ("plimo-overview 120BPM.wav"), ramp (48000), 48000.0);
    ASSERT_TRUE (rig.processor->loadFile (file));
    rig.content->refreshOverview();
    EXPECT_EQ (rig.content->peaks.size(), 700u);
    EXPECT_EQ ((int) rig.content->chopMarkers.size(), rig.model().numSteps);
}
