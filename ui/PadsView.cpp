// The 4 x 4 pads with their meters, play-mode pills and switches.
#include "Content.h"
#include "Paint.h"
#include "StepKnobMappings.h"

namespace plui
{
namespace
{
using Rect = juce::Rectangle<float>;

// Pad k answers MIDI note 60 + k, which this face names C3.
constexpr const char* padNoteNames[pl::maxSteps] = { "C3",  "C#3", "D3",  "D#3", "E3", "F3",  "F#3", "G3",
                                                     "G#3", "A3",  "A#3", "B3",  "C4", "C#4", "D4",  "D#4" };

// A meter above this still glows; the decay never quite reaches zero.
constexpr float hotMeter = ScreenValues::hotMeter;

// What a pad does besides playing its chop, in the order a player reads it: stutter,
// tape stop, transposition. The trailing blank stays, as each part ends with one.
juce::String padTag (const pl::Step& pad)
{
    juce::String tag;
    if (pad.stutter > 1)
        tag << "x" << (int) pad.stutter << " ";
    if (pad.tapeStop)
        tag << "TAPE ";
    if (pad.pitch != 0.0f)
        tag << stepknob::signedSemitones (pad.pitch) << "st ";
    return tag;
}

void paintPad (juce::Graphics& g, const Content& content, const pl::Model& model, int i, float meter)
{
    const auto area = padArea (i);
    const auto x = area.getX(), y = area.getY();
    const bool hot = meter > hotMeter;

    g.setGradientFill ({ juce::Colour (hot ? 0xff3a1f24 : 0xff2b2e34), x, y,
                         juce::Colour (hot ? 0xff21171a : 0xff1b1d21), x, y + 100.0f, false });
    g.fillRoundedRectangle (area, 12.0f);

    // Selection wins over heat, so the pad being edited is always found.
    const Rect outline (x + 0.5f, y + 0.5f, 186.0f, 99.0f);
    if (i == model.selectedPad)
    {
        g.setColour (accentRed);
        g.drawRoundedRectangle (outline, 12.0f, 2.0f);
    }
    else
    {
        g.setColour (hot ? accentRed.withAlpha (juce::jlimit (0.0f, 1.0f, meter)) : plateOutline);
        g.drawRoundedRectangle (outline, 12.0f, 1.0f);
    }

    if (i >= model.numSteps)
    {
        // Past the pattern's length a pad has no chop to play: dim it.
        g.setColour (juce::Colour (0x99101114));
        g.fillRoundedRectangle (area, 12.0f);
        return;
    }

    const auto& pad = model.pads[(size_t) i];
    drawText (g, juce::String (i + 1), { x + 12.0f, y + 8.0f, 40.0f, 24.0f }, 18.0f, 2,
              pad.reverse ? accentCyan : textWhite, juce::Justification::centredLeft, 0.0f);
    drawText (g, padNoteNames[i], { x + 137.0f, y + 8.0f, 40.0f, 16.0f }, 10.0f, 0, textGrey,
              juce::Justification::centredRight, 0.0f);

    const auto tag = padTag (pad);
    if (tag.isNotEmpty())
        drawText (g, tag, { x + 44.0f, y + 10.0f, 100.0f, 16.0f }, 9.0f, 2, accentOrange,
                  juce::Justification::centredLeft, 0.0f);

    const auto colour = (pad.reverse ? accentCyan : accentRed).withAlpha (pad.mute ? 0.25f : 0.9f);
    drawBars (g, { x + 12.0f, y + 46.0f, 163.0f, 42.0f }, content.peaks, content.chopStart (i), content.chopEnd (i),
              pad.reverse, colour);
}
} // namespace

// The pads glow with their meters, so all of them change; the caption (well below the last
// row) and the pills' faces are fixed.
void Content::paintPadsView (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    if (changing)
    {
        paintSectionTitle (g, 328.0f, 108.0f, utf8 ("SAMPLER · ") + juce::String ((int) model.numSteps) + " PADS");
        drawChip (g, { 920.0f, 106.0f, 78.0f, 18.0f },
                  utf8 ("C3 → ") + padNoteNames[juce::jlimit (0, pl::maxSteps - 1, (int) model.numSteps - 1)],
                  textWhite);

        // A repaint of one pad's glow leaves the others undrawn.
        for (int i = 0; i < pl::maxSteps; ++i)
            if (clipMayShow (g, padArea (i).expanded (2.0f)))
            {
                const ClipToRows rows (g, padArea (i).expanded (2.0f), (float) designWidth);
                paintPad (g, *this, model, i, published.meters[i]);
            }
    }

    if (fixed)
        drawText (g, "MODO", { 328.0f, 614.0f, 60.0f, 34.0f }, 9.0f, 1, textGrey, juce::Justification::centredLeft,
                  2.0f);

    constexpr const char* modeTexts[] = { "One-shot", "Gate", "Loop" };
    for (int j = 0; j < 3; ++j)
    {
        const Rect area (376.0f + 104.0f * (float) j, 614.0f, 98.0f, 34.0f);
        drawPill (g, area, modeTexts[j], (int) model.padMode == j, accentRed, true, 11.0f, layer);
        if (changing)
            addHitZone (area, [this, j] (const juce::MouseEvent&)
                        { edit ([j] (pl::Model& m) { m.padMode = (PadMode) j; }); });
    }

    const Rect velocityPill (856.0f, 614.0f, 128.0f, 34.0f), chokePill (990.0f, 614.0f, 122.0f, 34.0f);
    drawPill (g, velocityPill, utf8 ("Fuerza → Vol"), model.velocity, accentRed, true, 11.0f, layer);
    drawPill (g, chokePill, "Choke (mono)", model.choke, accentRed, true, 11.0f, layer);
    if (! changing)
        return;
    addHitZone (velocityPill,
                [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.velocity = ! m.velocity; }); });
    addHitZone (chokePill, [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.choke = ! m.choke; }); });

    // Until a first loop is captured a live source has nothing to play: say how to get one.
    if (model.live && ! published.captured)
        drawText (g, "Carga un archivo (arrastralo aqui) o dale PLAY para capturar la pista",
                  { 328.0f, 662.0f, 784.0f, 16.0f }, 10.0f, 1, accentOrange, juce::Justification::centred, 0.0f);
}
} // namespace plui
