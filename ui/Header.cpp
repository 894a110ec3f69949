// The header strip: wordmark, mode tabs, preset box, style plate, GENERAR, tempo and key readouts, undo, gear and logo.
#include "Content.h"
#include "Paint.h"
#include "kelv/SharedGfx.h"
#include "kelv/SymbolText.h"
#include "model/Generator.h"

namespace plui
{
namespace
{
using Rect = juce::Rectangle<float>;

// The key readout names the root in English, unlike the key menu's solfège.
const char* const keyNoteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The strip's own one-line texts: a Poppins weight with an optional extra kerning factor
// (a proportion of the height), through the symbol fallback so ◂ ▸ ▾ ↶ never draw as boxes.
juce::Font headerFont (float height, int weight, float kerning = 0.0f)
{
    auto font = kelv::SharedGfx::font (height, weight);
    if (kerning != 0.0f)
        font.setExtraKerningFactor (kerning);
    return font;
}

void headerText (juce::Graphics& g, const juce::String& text, Rect area, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    kelv::drawText (g, text, area, justification);
}

juce::ColourGradient vertical (juce::Colour top, float y1, juce::Colour bottom, float y2, float x)
{
    return { top, x, y1, bottom, x, y2, false };
}

// The factory preset of that exact name, or 0 when it is none of them (a generated pattern, "Init").
int presetIndexOf (const juce::String& name)
{
    const auto& presets = factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (name == juce::String::fromUTF8 (presets[i].name))
            return (int) i;
    return 0;
}

void paintStrip (juce::Graphics& g)
{
    juce::DropShadow (juce::Colour (0x80000000), 30, { 0, 10 }).drawForRectangle (g, { 20, 14, 1400, 62 });
    g.setGradientFill (vertical (juce::Colour (0xff24272d), 14.0f, juce::Colour (0xff16181c), 76.0f, 20.0f));
    g.fillRoundedRectangle (Rect (20, 14, 1400, 62), 16.0f);
    g.setColour (juce::Colour (0xff33373f));
    g.drawRoundedRectangle (Rect (20.5f, 14.5f, 1399, 61), 16.0f, 1.0f);
}

void paintWordmark (juce::Graphics& g)
{
    // Four silver letters and a red last one; the red run starts where the silver one ends.
    const juce::String word ("PLIMO");
    const auto font = headerFont (36.0f, 2, 0.1f);
    const auto first = word.dropLastCharacters (1), last = word.getLastCharacters (1);

    auto silver = vertical (juce::Colour (0xffffffff), 26.0f, juce::Colour (0xff9aa0aa), 64.0f, 34.0f);
    silver.addColour (0.6, juce::Colour (0xffe6e8ec));
    g.setFont (font);
    g.setGradientFill (silver);
    kelv::drawText (g, first, { 34, 22, 120, 46 }, juce::Justification::centredLeft);

    const float w = font.getStringWidthFloat (first);
    auto red = vertical (juce::Colour (0xffff6b74), 26.0f, juce::Colour (0xffb3001a), 64.0f, 34.0f + w);
    red.addColour (0.6, accentRed);
    g.setGradientFill (red);
    kelv::drawText (g, last, { 34.0f + w, 22, 40, 46 }, juce::Justification::centredLeft);
}

void paintModeTabs (juce::Graphics& g, int mode, bool fixed, bool changing)
{
    if (fixed)
    {
        g.setColour (juce::Colour (0xff0e0f12));
        g.fillRoundedRectangle (Rect (186, 25, 210, 40), 10.0f);
        g.setColour (juce::Colour (0xff000000));
        g.drawRoundedRectangle (Rect (186, 25, 210, 40), 10.0f, 1.0f);
    }
    if (! changing)
        return;

    const char* const labels[2] = { "EFECTO", "SAMPLER" };
    for (int i = 0; i < 2; ++i)
    {
        const float x = 189.0f + 103.0f * (float) i;
        const bool selected = i == mode;
        if (selected)
        {
            g.setColour (accentRed.withAlpha ((juce::uint8) 0x4c));
            g.fillRoundedRectangle (Rect (x - 2, 26, 105, 38), 9.0f);
            g.setGradientFill (vertical (juce::Colour (0xffff4a57), 28.0f, juce::Colour (0xffd4101f), 62.0f, x));
            g.fillRoundedRectangle (Rect (x, 28, 101, 34), 8.0f);
        }
        headerText (g, labels[i], { x, 28, 101, 34 }, headerFont (11.0f, 2, 1.5f / 11.0f),
                    selected ? juce::Colour (0xffffffff) : textGrey, juce::Justification::centred);
    }
}

// The name ends well left of the arrows, so these can be fixed though drawn after it.
void paintPresetBox (juce::Graphics& g, const pl::Model& model, bool fixed, bool changing)
{
    if (fixed)
        drawDisplay (g, { 404, 25, 230, 40 }, 10.0f);
    if (changing)
    {
        const auto number = "P" + juce::String (presetIndexOf (model.presetName) + 1).paddedLeft ('0', 2);
        headerText (g, number, { 414, 25, 40, 40 }, headerFont (10.0f, 0), textDimRed,
                    juce::Justification::centredLeft);
        headerText (g, model.presetName.toUpperCase(), { 448, 25, 136, 40 }, headerFont (12.5f, 1), accentCoral,
                    juce::Justification::centred);
    }
    if (fixed)
        headerText (g, utf8 ("◂ ▸"), { 600, 25, 30, 40 }, headerFont (11.0f, 0), textDimRed,
                    juce::Justification::centred);
}

void paintStylePlate (juce::Graphics& g, const pl::Model& model, bool fixed, bool changing)
{
    if (fixed)
    {
        drawPlate (g, { 642, 25, 140, 40 }, false);
        headerText (g, "ESTILO", { 654, 25, 50, 40 }, headerFont (9.0f, 1, 1.5f / 9.0f), textGrey,
                    juce::Justification::centredLeft);
    }
    if (changing)
        headerText (g, styleName (model.style) + utf8 (" ▾"), { 702, 25, 74, 40 }, headerFont (12.0f, 2), textWhite,
                    juce::Justification::centredLeft);
}

// The wells are fixed, what they show is not.
void paintTempo (juce::Graphics& g, float bpm, bool playing, bool fixed, bool changing)
{
    if (fixed)
        drawDisplay (g, { 928, 25, 140, 40 }, 10.0f);
    if (! changing)
        return;
    drawLed (g, 944.0f, 45.0f, playing, accentRed, 3.0f);
    drawText (g, juce::String (bpm, 2), { 956, 25, 64, 40 }, 14.0f, 1, accentCoral, juce::Justification::centredLeft,
              0.0f);
    headerText (g, playing ? "BPM SYNC" : "BPM DAW", { 1016, 25, 52, 40 }, headerFont (8.5f, 0), textDimRed,
                juce::Justification::centredLeft);
}

void paintKey (juce::Graphics& g, bool autoKey, int root, bool minor, bool fixed, bool changing)
{
    if (fixed)
        drawDisplay (g, { 1076, 25, 114, 40 }, 10.0f);
    if (! changing)
        return;
    const auto name = juce::String (keyNoteNames[wrapIndex (root, 12)]) + (minor ? " MIN" : " MAJ");
    headerText (g, name, { 1088, 25, 64, 40 }, headerFont (13.5f, 1), accentCoral, juce::Justification::centredLeft);
    headerText (g, autoKey ? "AUTO" : "FIJO", { 1150, 25, 40, 40 }, headerFont (8.5f, 0), textDimRed,
                juce::Justification::centredLeft);
}

void paintLogoBox (juce::Graphics& g, const juce::Image& logo)
{
    g.setColour (juce::Colour (0xff050507));
    g.fillRoundedRectangle (Rect (1292, 25, 116, 40), 10.0f);
    g.setColour (juce::Colour (0xff2b2244));
    g.drawRoundedRectangle (Rect (1292, 25, 116, 40), 10.0f, 1.0f);

    if (! logo.isValid())
        return;
    // 44 tall, as wide as its proportions give; it may overhang the box by two units above and below.
    const float w = 44.0f * (float) logo.getWidth() / (float) logo.getHeight();
    g.setOpacity (1.0f);
    g.drawImage (logo, Rect (1350.0f - w / 2.0f, 23.0f, w, 44.0f), juce::RectanglePlacement::centred);
}
} // namespace

void Content::paintHeader (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    if (fixed)
    {
        paintStrip (g);
        paintWordmark (g);
    }
    paintModeTabs (g, (int) model.mode, fixed, changing);
    paintPresetBox (g, model, fixed, changing);
    paintStylePlate (g, model, fixed, changing);

    if (fixed)
    {
        drawPlate (g, { 790, 25, 128, 40 }, true);
        drawText (g, utf8 ("◎ GENERAR"), { 790, 25, 128, 40 }, 12.0f, 2, juce::Colour (0xffffffff),
                  juce::Justification::centred, 2.0f);
    }

    paintTempo (g, published.bpm, published.hostPlaying, fixed, changing);

    // The detected key travels as one value, so its root and mode always belong together.
    const auto detected = published.headerKey;
    paintKey (g, model.autoKey, model.autoKey ? detected.root : (int) model.keyRoot,
              model.autoKey ? detected.minor : model.keyMinor, fixed, changing);

    if (fixed)
    {
        drawPlate (g, { 1198, 25, 40, 40 }, false);
        drawPlate (g, { 1244, 25, 40, 40 }, false);
    }
    // Grey says there is nothing to undo; the button still takes the click.
    if (changing)
        headerText (g, utf8 ("↶"), { 1198, 25, 40, 40 }, headerFont (18.0f, 0),
                    processor.canUndo() ? textWhite : textGrey, juce::Justification::centred);
    if (fixed)
    {
        paintGearIcon (g, 1264.0f, 45.0f);
        paintLogoBox (g, logo);
    }
    if (! changing)
        return;

    // The arrows come before the preset box, so they win where the two would meet.
    addHitZone ({ 189, 28, 101, 34 },
                [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; }); });
    addHitZone ({ 292, 28, 101, 34 },
                [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.mode = PlayMode::pads; }); });
    addHitZone ({ 600, 25, 17, 40 }, [this] (const juce::MouseEvent&) { stepPresetBy (-1); });
    addHitZone ({ 617, 25, 17, 40 }, [this] (const juce::MouseEvent&) { stepPresetBy (1); });
    addHitZone ({ 404, 25, 196, 40 }, [this] (const juce::MouseEvent&) { showPresetMenu ({ 404, 25, 230, 40 }); });
    addHitZone ({ 642, 25, 140, 40 }, [this] (const juce::MouseEvent&) { showStyleMenu ({ 642, 25, 140, 40 }); });
    addHitZone ({ 790, 25, 128, 40 }, [this] (const juce::MouseEvent&) { processor.generatePattern(); });
    addHitZone ({ 1076, 25, 114, 40 }, [this] (const juce::MouseEvent&) { showKeyMenu ({ 1076, 25, 114, 40 }); });
    addHitZone ({ 1198, 25, 40, 40 }, [this] (const juce::MouseEvent&) { undoLast(); });
    addHitZone ({ 1244, 25, 40, 40 }, [this] (const juce::MouseEvent&) { showMainMenu ({ 1244, 25, 40, 40 }); });
}

void Content::paintGearIcon (juce::Graphics& g, float cx, float cy)
{
    // Eight teeth from radius 4 to 9 around a disc of radius 6; the eighth turn brings the
    // path back to where it started.
    juce::Path gear;
    for (int i = 0; i < 8; ++i)
    {
        gear.addRectangle (-2.0f, -9.0f, 4.0f, 5.0f);
        gear.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f));
    }
    gear.addEllipse (-6.0f, -6.0f, 12.0f, 12.0f);
    gear.applyTransform (juce::AffineTransform::translation (cx, cy));
    g.setColour (textGrey);
    g.fillPath (gear);

    g.setColour (juce::Colour (0xff1f2126));
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
}

int Content::currentPresetIndex() const
{
    // A host may restore state on its own thread: read the name under the edit lock.
    return processor.readModel ([] (const pl::Model& m) { return presetIndexOf (m.presetName); });
}

void Content::stepPresetBy (int delta)
{
    const int n = (int) factoryPresets().size();
    const int target = ((currentPresetIndex() + delta) % n + n) % n;
    processor.loadPreset (target);
    repaintAll();
}

void Content::undoLast()
{
    if (processor.canUndo())
        processor.undo();
    repaintAll();
}
} // namespace plui
