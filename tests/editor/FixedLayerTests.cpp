// The pictures that keep what never changes between frames: the panel's fixed layer and a
// knob's track and body give the pixels a paint of everything gives, at any scale and pixel
// phase; they are painted again only when the scale, the phase, the mode or the logo change;
// a frame copies them instead of drawing their parts. Other renderers than JUCE's software
// one (Core Graphics, say) are stood in for by a context that forwards every call to one.
#include "PanelRig.h"
#include "Pixels.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// Every call forwarded to a software renderer; being none itself, it shows the panel as a
// renderer whose transform cannot be read.
class ForwardingContext : public juce::LowLevelGraphicsContext
{
public:
    explicit ForwardingContext (const juce::Image& image) : target (image) {}

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { target.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { target.addTransform (t); }
    float getPhysicalPixelScaleFactor() override { return target.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return target.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return target.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { target.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { target.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        target.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return target.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return target.getClipBounds(); }
    bool isClipEmpty() const override { return target.isClipEmpty(); }
    void saveState() override { target.saveState(); }
    void restoreState() override { target.restoreState(); }
    void beginTransparencyLayer (float opacity) override { target.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { target.endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override { target.setFill (f); }
    void setOpacity (float o) override { target.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { target.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { target.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { target.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { target.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { target.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { target.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { target.drawLine (l); }
    void setFont (const juce::Font& f) override { target.setFont (f); }
    const juce::Font& getFont() override { return target.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { target.drawGlyph (glyph, t); }

private:
    juce::LowLevelGraphicsSoftwareRenderer target;
};

juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// The panel at a scale into a black image, straight or through the forwarding context.
juce::Image paintPanel (plui::Content& content, float scale, bool forwarded = false)
{
    auto image = blank (juce::roundToInt (1440.0f * scale), juce::roundToInt (900.0f * scale));
    juce::Graphics (image).fillAll (juce::Colours::black);
    auto draw = [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        content.paintEntireComponent (g, false);
    };
    if (forwarded)
    {
        ForwardingContext context (image);
        juce::Graphics g (context);
        draw (g);
    }
    else
    {
        juce::Graphics g (image);
        draw (g);
    }
    return image;
}

juce::Image paintDrawnInFull (plui::Content& content, float scale)
{
    content.cacheFixedLayer = false;
    auto image = paintPanel (content, scale);
    content.cacheFixedLayer = true;
    return image;
}

// Peaks and chop markers as an overview of real audio would give them.
void giveOverview (plui::Content& content)
{
    content.peaks.resize (700);
    for (size_t i = 0; i < 700; ++i)
        content.peaks[i] = 0.2f + 0.8f * std::abs (std::sin (0.05f * (float) i));
    content.chopMarkers.clear();
    for (int c = 0; c < 16; ++c)
        content.chopMarkers.push_back ((float) c / 16.0f);
}
} // namespace

TEST (FixedLayer, SamePixelsAsAPaintOfEverythingAtEachScale)
{
    // Each change but the last keeps the mode, and with it the picture made for the first
    // state, so a fixed part that depended on anything but the mode would show.
    struct Change
    {
        const char* what;
        std::function<void (PanelRig&)> apply;
    };
    const Change changes[] = {
        { "as constructed", [] (PanelRig&) {} },
        { "audio, a playing step, the host running",
          [] (PanelRig& r)
          {
              giveOverview (*r.content);
              setModel (r, [] (pl::Model& m) { m.live = false; });
              r.processor->currentStep = 3;
              r.processor->loopPhase = 0.2f;
              r.processor->hostPlaying = true;
              r.processor->hostBpm = 97.5f;
          } },
        { "a busy pattern",
          [] (PanelRig& r)
          {
              setModel (r,
                        [] (pl::Model& m)
                        {
                            m.numSteps = 8, m.selectedStep = 2, m.currentBank = 1, m.division = 3, m.freeze = true,
                            m.tune = true;
                            auto& bank = m.playingBank();
                            bank[1].reverse = true, bank[2].mute = true, bank[2].lock = true, bank[3].stutter = 4,
                            bank[4].pitch = -3;
                            m.presetName = "Trap #7", m.style = 4, m.autoKey = false, m.keyRoot = 5;
                        });
          } },
        { "the other page",
          [] (PanelRig& r) {
              setModel (r, [] (pl::Model& m)
                        { m.mode = m.mode == PlayMode::pads ? PlayMode::sequencer : PlayMode::pads; });
          } },
    };
    for (const bool pads : { false, true })
        for (const float scale : { 1.0f, 1.3f, 0.5f, 0.75f })
        {
            PanelRig rig;
            setModel (rig, [pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; });
            for (const auto& change : changes)
            {
                SCOPED_TRACE (juce::String (pads ? "pads first, " : "ring first, ") + change.what + ", scale "
                              + juce::String (scale));
                change.apply (rig);
                if (pads)
                    for (int i = 0; i < pl::maxSteps; ++i)
                        rig.processor->padMeters[i] = (float) (i % 3) * 0.4f;
                EXPECT_TRUE (imagesNear (paintPanel (*rig.content, scale), paintDrawnInFull (*rig.content, scale)));
            }
            EXPECT_EQ (rig.content->fixedLayer.timesPainted(), 2);
        }
}

TEST (FixedLayer, PaintedAgainOnlyForAnotherScalePhaseModeOrLogo)
{
    PanelRig rig;
    auto& content = *rig.content;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float scale;
        int painted;
    };
    const Step steps[] = {
        { "first frame", [] {}, 1.0f, 1 },
        { "the same again", [] {}, 1.0f, 1 },
        { "selection, steps, preset and style",
          [&] {
              setModel (rig,
                        [] (pl::Model& m) { m.selectedStep = 5, m.numSteps = 12, m.presetName = "X", m.style = 2; });
          },
          1.0f, 1 },
        { "the host and the analysis",
          [&]
          {
              rig.processor->hostBpm = 140.0f, rig.processor->hostPlaying = true;
              rig.processor->storeDetectedKey (3, false);
          },
          1.0f, 1 },
        { "an undo entry", [&] { rig.content->edit ([] (pl::Model& m) { m.seed += 1; }); }, 1.0f, 1 },
        { "the pads page", [&] { setModel (rig, [] (pl::Model& m) { m.mode = PlayMode::pads; }); }, 1.0f, 2 },
        { "a pad glowing", [&] { rig.processor->padMeters[4] = 1.0f; }, 1.0f, 2 },
        { "a larger window", [] {}, 1.3f, 3 },
        { "the same size again", [] {}, 1.3f, 3 },
        { "no logo", [&] { content.logo = juce::Image(); }, 1.3f, 4 },
        { "back to the ring", [&] { setModel (rig, [] (pl::Model& m) { m.mode = PlayMode::sequencer; }); }, 1.3f, 5 },
    };
    for (const auto& step : steps)
    {
        step.change();
        paintPanel (content, step.scale);
        EXPECT_EQ (content.fixedLayer.timesPainted(), step.painted) << step.what;
    }

    // Moved by whole pixels the picture still fits, and lands where it should; moved by a
    // fraction it is painted for that phase.
    const auto still = paintPanel (content, 1.3f);
    const struct
    {
        juce::Point<float> by;
        int painted;
    } moves[] = { { { 7, 3 }, 5 }, { { 0.5f, 0 }, 6 } };
    for (const auto& move : moves)
    {
        auto moved = blank (1880, 1180);
        juce::Graphics g (moved);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (1.3f).translated (move.by));
        content.paintEntireComponent (g, false);
        EXPECT_EQ (content.fixedLayer.timesPainted(), move.painted) << move.by.toString();

        // Only fixed parts here: the wordmark and the export tiles (changing parts are rasterised
        // a little differently at another distance from the origin).
        if (move.by == move.by.toInt().toFloat())
        {
            for (const auto area :
                 { juce::Rectangle<int> (26, 18, 208, 80), juce::Rectangle<int> (1464, 962, 351, 125) })
                EXPECT_TRUE (imagesNear (moved.getClippedImage (area + move.by.toInt()), still.getClippedImage (area)))
                    << area.toString();
        }
    }
}

TEST (FixedLayer, AFrameCopiesThePictureAndDrawsOnlyTheChangingParts)
{
    PanelRig rig;
    const auto frame = record (1440, 900, [&] (juce::Graphics& g) { rig.content->paintEntireComponent (g, false); });
    ASSERT_FALSE (frame.fills().empty());
    const auto& first = frame.fills().front();
    EXPECT_EQ (first.kind, FillRecord::Kind::image);
    EXPECT_EQ (first.bounds, juce::Rectangle<float> (0, 0, 1440, 900));

    const auto text = frame.renderer->text();
    for (const char* fixed : { "PLIMO", "CORTE", "ATAJOS", "ESTILO", "ARRASTRAALDAW", "VARIACI" })
        EXPECT_FALSE (text.contains (fixed)) << fixed;
    for (const char* changing : { "120.00", "EFECTO", "TAMBOR", "PASO01", "1/16" })
        EXPECT_TRUE (text.contains (juce::String::fromUTF8 (changing))) << changing;
    for (const auto& f : frame.fills())
        EXPECT_FALSE (f.isGradient() && f.bounds.getWidth() >= 270.0f)
            << "a panel's face or the header strip drawn again";
}

TEST (FixedLayer, ARendererWithoutAReadableTransformStillGetsThePanel)
{
    // Its origin is taken to sit on a pixel, as the window's does; the knobs draw in full,
    // so only rounding where their bodies meet what lies under them tells them apart (at
    // 1.3 also the seams between knurls, which JUCE rasterises a little differently at
    // another distance from the origin).
    const struct
    {
        float scale;
        int tolerance, allowedOff;
    } cases[] = { { 1.0f, 3, 0 }, { 1.3f, 3, 150 }, { 1.3f, 24, 0 } };
    for (const auto& c : cases)
    {
        PanelRig rig;
        giveOverview (*rig.content);
        const auto forwarded = paintPanel (*rig.content, c.scale, true);
        EXPECT_EQ (rig.content->fixedLayer.timesPainted(), 1);
        EXPECT_TRUE (imagesNear (forwarded, paintDrawnInFull (*rig.content, c.scale), c.tolerance, c.allowedOff))
            << c.scale;
    }
}

TEST (FixedLayer, KnobPicturesAtAnyPhaseAndValue)
{
    plui::Knob knob;
    float value = 0.0f;
    knob.getValue = [&value] { return value; };
    knob.valueText = [] { return juce::String ("50 %"); };
    knob.label = "SWING";
    knob.diameter = 78;
    knob.setBounds (plui::Knob::boundsFor (78, 54, 0));

    struct Case
    {
        float scale;
        juce::Point<float> origin;
        float value;
    };
    const Case cases[] = {
        { 1.0f, { 0, 0 }, 0.0f },         { 1.0f, { 3, 9 }, 0.37f },        { 1.3f, { 0, 0 }, 1.0f },
        { 1.3f, { 10.4f, 2.7f }, 0.37f }, { 0.75f, { 5.25f, 0.5f }, 0.8f }, { 1.3f, { 10.4f, 2.7f }, 0.9f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.origin.toString() + ", value " + juce::String (c.value));
        value = c.value;
        auto pictured = blank (200, 200), drawn = blank (200, 200);
        for (auto* image : { &pictured, &drawn })
            juce::Graphics (*image).fillAll (juce::Colour (0xff202328));
        auto draw = [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.origin));
            knob.paintEntireComponent (g, false);
        };
        {
            juce::Graphics g (pictured);
            draw (g);
        }
        {
            ForwardingContext context (drawn);
            juce::Graphics g (context);
            draw (g);
        }
        // Rounding where the body's rim meets what lies under it; a body off by a fraction
        // of a pixel would differ by far more, over hundreds of pixels.
        EXPECT_TRUE (imagesNear (pictured, drawn, 1));
    }

    // A new value draws the arc and the pointer over the two pictures: no knurl again.
    value = 0.5f;
    const auto r = record (
        120, 130, [&] (juce::Graphics& g) { knob.paintEntireComponent (g, false); }, 1.3f);
    int images = 0, paths = 0;
    for (const auto& f : r.fills())
        (f.kind == FillRecord::Kind::image ? images : paths) += 1;
    EXPECT_EQ (images, 2);
    EXPECT_EQ (paths, 3) << "glow, arc and pointer";
}
