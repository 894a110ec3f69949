// The main panel's frame: construction, the paint order, the click zones and the edit entry.
#include "Content.h"
#include "Guarded.h"
#include "Paint.h"
#include "PlimoResources.h"

#include <algorithm>

namespace plui
{
Content::Content (PlimoProcessor& p) : processor (p)
{
    setBounds (0, 0, designWidth, designHeight);
    logo = juce::ImageCache::getFromMemory (PlimoResources::vante_logo_png, PlimoResources::vante_logo_pngSize);
    shown = processor.modelCopy();

    makeParamKnob (paramid::fade, "FADE", accentRed, 66, 97, 360);
    makeParamKnob (paramid::swing, "SWING", accentRed, 66, 212, 360);
    makeParamKnob (paramid::human, "HUMANO", accentRed, 66, 97, 466);
    makeParamKnob (paramid::density, "DENSIDAD", accentRed, 66, 212, 466);
    makeParamKnob (paramid::afinar, "AFINAR", accentOrange, 78, 704, 722);
    makeParamKnob (paramid::espacio, "ESPACIO", accentOrange, 78, 812, 722);
    makeParamKnob (paramid::salida, "SALIDA", accentOrange, 78, 920, 722);
    makeParamKnob (paramid::mix, "MIX", accentRed, 124, 720, 324);
    mixKnob = knobs.back().get();
    mixKnob->valueText = [this]
    {
        // Called from the knob's paint, behind the guard as the knobs' other callbacks are.
        juce::String text;
        guarded (
            [&]
            {
                text = juce::String (
                           juce::roundToInt (processor.parameters.getRawParameterValue (paramid::mix)->load() * 100.0f))
                       + "% CHOPS";
            });
        return text;
    };

    makeStepKnobs();
    refreshOverview();
}

Content::~Content() = default;

void Content::resized()
{
    // Every position is a fixed design coordinate; the window scales the whole panel.
}

void Content::paintPanel (juce::Graphics& g)
{
    shown = processor.modelCopy();
    const auto& model = shown;
    if (! publishedFromTick)
        published.takeAll (processor);

    // A repaint of a few areas draws only the panels they reach; the click zones, which
    // follow the model alone (a change of it repaints everything), stay those of the last
    // paint that drew every panel.
    const bool everyPanel = std::all_of (std::begin (panelAreas), std::end (panelAreas),
                                         [&g] (juce::Rectangle<float> area) { return clipMayShow (g, area); });
    collectingZones = everyPanel;
    if (everyPanel)
        hitZones.clear();

    if (cacheFixedLayer)
    {
        // The fixed layer shows the logo and the mode's panels; the picture follows the
        // scale and pixel phase by itself.
        if (logo != fixedLogo)
        {
            fixedLogo = logo;
            fixedLayer.clear();
        }
        fixedLayer.draw (g, getLocalBounds(), (juce::int64) model.mode, true,
                         [this, &model] (juce::Graphics& picture) { paintLayer (picture, model, Layer::fixed); });
        paintLayer (g, model, Layer::changing);
    }
    else
    {
        paintLayer (g, model, Layer::all);
    }

    if (mixKnob != nullptr)
        mixKnob->setVisible (model.mode != PlayMode::pads);
}

void Content::paintLayer (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    if (layer != Layer::changing)
        paintBackground (g);

    // The changing parts of a panel the clip leaves out are not drawn at all.
    const auto within = [&g, layer] (int panel, const std::function<void()>& painter)
    {
        if (layer != Layer::changing || clipMayShow (g, panelAreas[panel]))
            painter();
    };

    within (0, [&] { paintHeader (g, model, layer); });
    if (layer != Layer::changing)
        for (int panel = 1; panel < 5; ++panel)
            drawPanel (g, panelAreas[panel]);
    within (1, [&] { paintChopSettings (g, model, layer); });
    if (model.mode == PlayMode::pads)
        within (2, [&] { paintPadsView (g, model, layer); });
    else
        within (2, [&] { paintDrumView (g, model, layer); });
    within (3, [&] { paintDetail (g, model, layer); });
    within (4, [&] { paintExport (g, model, layer); });
}

void Content::paintBackgroundInto (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1f2228), 720.0f, 450.0f, juce::Colour (0xff08090b),
                                             720.0f + 820.0f, 450.0f, true));
    g.fillRect (juce::Rectangle<int> (0, 0, designWidth, designHeight));

    // Brushed-metal hairlines, one unit wide, every third unit.
    g.setColour (juce::Colour (0x05ffffff));
    for (int x = 0; x < designWidth; x += 3)
        g.fillRect (juce::Rectangle<float> ((float) x, 0.0f, 1.0f, (float) designHeight));
}

void Content::paintBackground (juce::Graphics& g)
{
    // The background has a picture of its own per device scale, so that a new fixed layer
    // (another page) need not draw its 480 full-height hairlines again.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! background.isValid() || std::abs (scale - backgroundScale) > 1.0e-4f)
    {
        backgroundScale = scale;
        background = juce::Image (juce::Image::RGB, juce::roundToInt (designWidth * scale),
                                  juce::roundToInt (designHeight * scale), true);
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (scale));
        paintBackgroundInto (bg);
    }
    g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));
}

void Content::addHitZone (juce::Rectangle<float> area, std::function<void (const juce::MouseEvent&)> onClick)
{
    if (collectingZones)
        hitZones.push_back ({ area, std::move (onClick) });
}

bool Content::dispatchHitZone (const juce::MouseEvent& e)
{
    // Rectangle::contains is half-open: left and top edges inside, right and bottom outside.
    for (const auto& zone : hitZones)
    {
        if (zone.area.contains (e.position))
        {
            // The zone list is rebuilt by the repaint the click causes; run a copy.
            const auto onClick = zone.onClick;
            if (onClick)
                onClick (e);
            repaintAll();
            return true;
        }
    }
    return false;
}

void Content::edit (std::function<void (pl::Model&)> change)
{
    processor.applyEdit (std::move (change), true);
    repaintAll();
}

pl::Step& Content::selectedRecord (pl::Model& m)
{
    if (m.mode == PlayMode::pads)
        return m.pads[(size_t) juce::jlimit (0, pl::maxSteps - 1, (int) m.selectedPad)];
    return m.playingBank()[(size_t) juce::jlimit (0, pl::maxSteps - 1, (int) m.selectedStep)];
}

const pl::Step& Content::selectedRecord (const pl::Model& m)
{
    return selectedRecord (const_cast<pl::Model&> (m));
}

void Content::paintSectionTitle (juce::Graphics& g, float x, float y, const juce::String& title)
{
    drawLed (g, x + 3.0f, y + 7.0f, true, accentRed, 2.5f);
    drawText (g, title, { x + 12.0f, y, 400.0f, 14.0f }, 10.0f, 2, textGrey, juce::Justification::centredLeft, 3.0f);
}

void Content::repaintAll()
{
    if (repaintArea)
        repaintArea ({});
    else
        repaint();
}
} // namespace plui
