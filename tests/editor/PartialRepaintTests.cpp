// The refresh repaints only what changed, and what the screen shows after every tick is what
// a paint of everything shows: a screen kept between ticks, into which each area the panel
// asks for is painted (clipped to that area, as a window's repaint does), equals a fresh
// full paint pixel for pixel, tick after tick, with the needle moving, steps changing, pads
// glowing and fading, the readouts and the analysis moving on and a snapshot published, on
// both pages and at two window scales. A panel nobody touches asks for nothing at all.
#include "PanelRig.h"
#include "Pixels.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
juce::Image blank (float scale)
{
    auto image = juce::Image (juce::Image::ARGB, juce::roundToInt (1440.0f * scale), juce::roundToInt (900.0f * scale),
                              true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

// Paints the whole panel with its knobs into the image.
void paintInto (juce::Image& image, plui::Content& content, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    content.paintEntireComponent (g, false);
}

// A window's screen: each area asked for (design units, the whole panel when empty) maps to
// the device pixels JUCE's repaint maps it to, and is painted there.
struct Screen
{
    Screen (PanelRig& r, float s) : rig (r), scale (s), image (blank (s)) {}

    // Paints what the ticks since the last flush asked for, all in one paint clipped to those
    // areas as a window's repaint does; returns the device pixels painted.
    juce::int64 flush()
    {
        juce::RectangleList<int> device;
        for (const auto& area : rig.repaints)
            device.add (
                area.isEmpty()
                    ? image.getBounds()
                    : area.transformedBy (juce::AffineTransform::scale (scale)).getIntersection (image.getBounds()));
        rig.repaints.clear();
        if (device.isEmpty())
            return 0;
        juce::Graphics g (image);
        g.reduceClipRegion (device);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig.content->paintEntireComponent (g, false);
        juce::int64 painted = 0;
        for (const auto& r : device)
            painted += (juce::int64) r.getWidth() * r.getHeight();
        return painted;
    }

    testing::AssertionResult showsAFullPaint()
    {
        auto full = blank (scale);
        paintInto (full, *rig.content, scale);
        return imagesNear (image, full);
    }

    PanelRig& rig;
    float scale;
    juce::Image image;
};

// A loaded file, so the ring, the pads and the overview show audio and chop markers.
void loadAudio (PanelRig& rig)
{
    // A folder of its own: tests run side by side, and a stream opened on a file that
    // is already there appends to it.
    testing_support::TempFolder temp;
    juce::AudioBuffer<float> audio (2, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float v = 0.8f * std::sin (0.013f * (float) i) * std::abs (std::sin (0.0004f * (float) i));
        audio.setSample (0, i, v);
        audio.setSample (1, i, -v);
    }
    const auto file = testing_support::writeWav (temp.file ("plimo-partial-repaint 120BPM.wav"), audio, 48000.0);
    ASSERT_TRUE (rig.processor->loadFile (file));
}

// What the engine does to the published values at tick t: a needle going round, a step
// every third tick, pads started now and then and fading, the host changing tempo and
// starting, the analysis finding another key and tuning, a loop captured.
void moveOn (PanelRig& rig, int t, bool pads)
{
    auto& p = *rig.processor;
    if (! pads)
    {
        p.loopPhase = std::fmod (0.013f * (float) t, 1.0f);
        p.currentStep = t < 3 ? -1 : (t / 3) % 16;
    }
    else
    {
        for (auto& meter : p.padMeters)
            meter = meter.load() * 0.7f;
        if (t % 5 == 1)
        {
            const int pad = (t * 7) % 16;
            p.padMeters[pad] = 1.0f;
            p.lastPad = pad;
        }
    }
    if (t == 8)
        p.hostBpm = 97.25f;
    if (t == 17)
        p.hostPlaying = true;
    if (t == 23)
        p.storeDetectedKey (4, false);
    if (t == 26)
        for (auto& tuning : p.displayTuning)
            tuning = 0.42f;
    if (t == 33)
        p.loopCaptured = true;
}
} // namespace

TEST (PartialRepaint, TheScreenAfterEveryTickIsAPaintOfEverything)
{
    for (const bool pads : { false, true })
        for (const float scale : { 0.85f, 1.3f })
        {
            SCOPED_TRACE (juce::String (pads ? "pads" : "ring") + " at " + juce::String (scale));
            PanelRig rig;
            loadAudio (rig);
            setModel (rig,
                      [pads] (pl::Model& m)
                      {
                          m.mode = pads ? PlayMode::pads : PlayMode::sequencer;
                          m.autoKey = true;
                          m.selectedStep = 2;
                          m.selectedPad = 3;
                          m.playingBank()[5].chop = 9;
                      });
            Screen screen (rig, scale);
            const juce::int64 whole = (juce::int64) screen.image.getWidth() * screen.image.getHeight();
            juce::int64 partial = 0;
            for (int t = 1; t <= 48; ++t)
            {
                SCOPED_TRACE ("tick " + juce::String (t));
                moveOn (rig, t, pads);
                if (t == 40)
                    setModel (rig, [] (pl::Model& m) { m.selectedStep = 4, m.selectedPad = 6; }); // a publication
                rig.content->tick();
                const auto painted = screen.flush();
                if (t > 1 && t != 15 && t != 30 && t != 40 && t != 45)
                    partial = std::max (partial, painted);
                ASSERT_TRUE (screen.showsAFullPaint());
            }
            EXPECT_GT (partial, 0) << "something moved";
            EXPECT_LT (partial * 5, whole) << "no tick but the full ones repaints more than a fifth of the panel";
        }
}

// The areas asked for, without the pixel at the panel's right edge that goes with them.
std::vector<juce::Rectangle<int>> askedFor (PanelRig& rig)
{
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& area : rig.repaints)
        if (area.getX() != 1439 || area.getWidth() != 1)
            areas.push_back (area);
    return areas;
}

// Live capture on a host that plays: loops arrive, each louder than the one before, and the
// overview the ticks refresh changes with them (the ring's bars, the pads' waveforms).
TEST (PartialRepaint, TheScreenFollowsNewLoopsExactly)
{
    struct PlayHead : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            info.setPpqPosition (ppq);
            return info;
        }
    } head;

    for (const bool pads : { false, true })
    {
        SCOPED_TRACE (pads ? "pads" : "ring");
        PanelRig rig;
        auto& p = *rig.processor;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);
        setModel (rig,
                  [pads] (pl::Model& m)
                  {
                      m.mode = pads ? PlayMode::pads : PlayMode::sequencer;
                      m.live = true;
                      m.numSteps = 4;
                      m.division = 1;
                  });
        Screen screen (rig, 0.85f);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        std::vector<float> firstPeaks;
        bool peaksChanged = false;
        for (int t = 1; t <= 46; ++t)
        {
            SCOPED_TRACE ("tick " + juce::String (t));
            // A third of a one-beat loop a tick; the fast bounce waits for each analysis.
            for (int b = 0; b < 16; ++b, position += 512)
            {
                head.ppq = (double) position / 24000.0;
                for (int i = 0; i < 512; ++i)
                {
                    const auto at = position + i;
                    const float level = 0.1f + 0.08f * (float) (at / 24000 % 8);
                    const float x = level * std::sin (0.03f * (float) at) * (float) ((at / 1500) % 3);
                    block.setSample (0, i, x);
                    block.setSample (1, i, -x);
                }
                p.processBlock (block, midi);
                midi.clear();
            }
            rig.content->tick();
            screen.flush();
            if (firstPeaks.empty())
                firstPeaks = rig.content->peaks;
            else if (rig.content->peaks != firstPeaks)
                peaksChanged = true;
            ASSERT_TRUE (screen.showsAFullPaint());
        }
        EXPECT_TRUE (peaksChanged) << "new loops reached the overview";
        p.setPlayHead (nullptr);
    }
}

TEST (PartialRepaint, ATickAsksForTheAreasThatChangedAndNoMore)
{
    PanelRig rig;
    loadAudio (rig);
    rig.content->tick();
    rig.repaints.clear();

    // The needle moves: its old and new places, both small.
    rig.processor->currentStep = 0;
    rig.content->tick();
    rig.repaints.clear();
    rig.processor->loopPhase = 0.3f;
    rig.content->tick();
    ASSERT_EQ (askedFor (rig).size(), 2u);
    for (const auto& area : askedFor (rig))
        EXPECT_LT (area.getWidth() * area.getHeight(), 150 * 150) << area.toString();

    // A pad fades: only that pad.
    setModel (rig, [] (pl::Model& m) { m.mode = PlayMode::pads; });
    rig.content->tick();
    rig.repaints.clear();
    rig.processor->padMeters[6] = 0.5f;
    rig.content->tick();
    const auto areas = askedFor (rig);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_TRUE (areas[0].toFloat().contains (plui::padArea (6)));
    EXPECT_FALSE (areas[0].toFloat().intersects (plui::padArea (7)));
}

TEST (PartialRepaint, AStoppedUneditedPanelAsksForNothing)
{
    for (const bool pads : { false, true })
        for (const bool withAudio : { false, true })
        {
            SCOPED_TRACE (juce::String (pads ? "pads" : "ring") + (withAudio ? ", a file" : ", nothing loaded"));
            PanelRig rig;
            if (withAudio)
                loadAudio (rig);
            setModel (rig, [pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; });
            rig.processor->currentStep = pads ? -1 : 5; // stopped where the transport left it
            rig.processor->loopPhase = 0.3125f;
            rig.processor->padMeters[2] = 0.01f; // faded out
            rig.content->tick();
            EXPECT_EQ (rig.repaints.size(), 1u) << "the first tick paints everything";
            rig.repaints.clear();
            for (int t = 2; t <= 200; ++t)
                rig.content->tick();
            EXPECT_TRUE (rig.repaints.empty())
                << rig.repaints.size() << " repaints, the first " << rig.repaints.front().toString();
        }
}

TEST (PartialRepaint, EachValueChangesOnlyAtTheTicksItsAreaMayChange)
{
    PanelRig rig;
    loadAudio (rig);
    for (int t = 1; t <= 6; ++t)
        rig.content->tick(); // ticks 1 to 6
    rig.repaints.clear();

    const juce::Rectangle<float> tempo (928, 25, 140, 40), tuningHint (1170, 648, 230, 14);
    const auto asked = [&rig] (juce::Rectangle<float> area)
    {
        for (const auto& r : rig.repaints)
            if (r.toFloat().intersects (area))
                return true;
        return false;
    };

    // The tempo waits for the next readout tick (12), the tuning for the next full one (15).
    rig.processor->hostBpm = 133.0f;
    const int shownChop = plui::wrapIndex (plui::Content::selectedRecord (rig.model()).chop, pl::maxSteps);
    rig.processor->displayTuning[shownChop] = -0.75f;
    std::vector<int> tempoAt, tuningAt;
    for (int t = 7; t <= 16; ++t)
    {
        rig.content->tick();
        if (asked (tempo))
            tempoAt.push_back (t);
        if (asked (tuningHint))
            tuningAt.push_back (t);
        rig.repaints.clear();
    }
    EXPECT_EQ (tempoAt, std::vector<int> { 12 });
    EXPECT_EQ (tuningAt, std::vector<int> { 15 });

    // A publication: everything afresh at the next tick.
    rig.processor->publishSnapshot();
    rig.content->tick();
    ASSERT_EQ (rig.repaints.size(), 1u);
    EXPECT_TRUE (rig.repaints[0].isEmpty());
}
