// The ring sequencer view of the current bank, with its bank and shortcut buttons.
#include "Content.h"
#include "Paint.h"
#include "StepKnobMappings.h"
#include "kelv/SharedGfx.h"
#include "kelv/SymbolText.h"
#include "model/Generator.h"

#include <algorithm>
#include <cmath>

namespace plui
{
namespace
{
constexpr float centreX = 720.0f, centreY = 396.0f;
constexpr float innerRadius = 150.0f, outerRadius = 262.0f, segmentGap = 0.02f;
constexpr float barRadius = 210.0f, chopRadius = 244.0f, tagRadius = 166.0f, ledRadius = 271.0f;
constexpr float hitInner = 150.0f, hitOuter = 272.0f;
constexpr float buttonTop = 644.0f, buttonHeight = 34.0f;

// Angles run clockwise from 12 o'clock, as juce::Path's arcs do.
juce::Point<float> onRing (float radius, float angle)
{
    return juce::Point<float> (centreX, centreY).getPointOnCircumference (radius, angle);
}

juce::Rectangle<float> boxAround (juce::Point<float> centre, float w, float h)
{
    return { centre.x - w / 2.0f, centre.y - h / 2.0f, w, h };
}

// The short text for a step's most telling setting; a lock goes in front of it.
juce::String stepTag (const pl::Step& step)
{
    juce::String tag;
    if (step.tapeStop)
        tag = "TAPE";
    else if (step.stutter > 1)
        tag = "x" + juce::String (step.stutter);
    else if (step.pitch != 0.0f)
    {
        // Truncated toward zero: a pitch of -0.5 reads 0, one of 0.5 reads +0.
        tag = stepknob::signedSemitones (step.pitch);
    }
    else if (step.gate)
        tag = "GATE";
    else if (step.mute)
        tag = "MUTE";

    if (step.lock)
        tag = utf8 ("🔒") + tag;
    return tag;
}

// The raised face shared by the bank and shortcut buttons.
void buttonFace (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill ({ pillTop, area.getX(), area.getY(), pillBottom, area.getX(), area.getBottom(), false });
    g.fillRoundedRectangle (area, 9.0f);
}

// The chips over the ring and its dark disc.
void paintDisc (juce::Graphics& g)
{
    // Always shown: they explain the two bar colours.
    drawChip (g, { 990.0f, 106.0f, 74.0f, 18.0f }, utf8 ("● ADELANTE"), accentRed);
    drawChip (g, { 1070.0f, 106.0f, 60.0f, 18.0f }, utf8 ("◄ REVERSA"), accentCyan);

    const juce::Rectangle<float> disc (442.0f, 118.0f, 556.0f, 556.0f);
    g.setColour (juce::Colour (0xff0c0d10));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xff2c3038));
    g.drawEllipse (disc, 2.0f);
}

// The chop number near the rim and the step's tag near the hub.
void paintSegmentTexts (juce::Graphics& g, const pl::Step& step, int numSteps, float middle)
{
    // The stored chop, not the clamped one: a leftover chop shows what it really is.
    const auto numberColour = step.mute ? textGrey : (step.reverse ? juce::Colour (0xff7eefff) : textWhite);
    drawText (g, juce::String (step.chop + 1), boxAround (onRing (chopRadius, middle), 32.0f, 18.0f),
              numSteps > 12 ? 14.0f : 16.0f, 2, numberColour, juce::Justification::centred, 0.0f);

    const auto tag = stepTag (step);
    if (tag.isNotEmpty())
        drawText (g, tag, boxAround (onRing (tagRadius, middle), 44.0f, 14.0f), 9.0f, 2, accentOrange,
                  juce::Justification::centred, 0.0f);
}

// The raised hub in the ring's middle; the MIX knob sits on it.
void paintHub (juce::Graphics& g)
{
    const juce::Rectangle<float> hub (582.0f, 258.0f, 276.0f, 276.0f);
    g.setGradientFill ({ juce::Colour (0xff3a3e46), 680.0f, 346.0f, juce::Colour (0xff121418), 840.0f, 516.0f, true });
    g.fillEllipse (hub);
    g.setColour (juce::Colours::black);
    g.drawEllipse (hub, 2.0f);
}
} // namespace

// Fixed: the chips, the disc, the hub, the captions, the bank buttons' faces and the shortcut
// buttons. The disc lies clear of the title, and the hub (radius 139 with its rim) clear of
// the segments (from 149) and the needle (from 144), so both stay fixed.
void Content::paintDrumView (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    if (changing)
        paintSectionTitle (g, 328.0f, 108.0f, utf8 ("TAMBOR · ") + juce::String ((int) model.numSteps) + " SHOTS");
    if (fixed)
        paintDisc (g);
    if (changing)
    {
        paintRingSegments (g, model);
        paintNeedle (g);
    }
    if (fixed)
        paintHub (g);
    if (changing && model.live && ! published.captured)
        drawText (g, "Dale PLAY: captura 1 vuelta", { 610.0f, 488.0f, 220.0f, 14.0f }, 9.5f, 1, accentOrange,
                  juce::Justification::centred, 0.0f);
    if (fixed)
        drawText (g, utf8 ("VARIACIÓN"), { 328.0f, 628.0f, 120.0f, 12.0f }, 9.0f, 1, textGrey,
                  juce::Justification::centredLeft, 2.0f);
    paintBankButtons (g, model, fixed, changing);
    paintShortcuts (g, fixed, changing);
}

// The segments, their bars, numbers, tags and LEDs all change; a repaint of a few of them
// (the playing step moved) leaves the others undrawn.
void Content::paintRingSegments (juce::Graphics& g, const pl::Model& model)
{
    const int numSteps = juce::jmin ((int) model.numSteps, pl::maxSteps);
    const auto& bank = model.playingBank();
    RingBars bars;
    bars.count = std::max (4, 144 / std::max (8, numSteps));
    bars.peakMax = peaks.empty() ? 0.0001f : std::max (0.0001f, *std::max_element (peaks.begin(), peaks.end()));

    for (int i = 0; i < numSteps; ++i)
    {
        const auto area = segmentArea (i, numSteps).toFloat();
        if (! clipMayShow (g, area))
            continue;
        const ClipToRows rows (g, area, (float) designWidth);
        const auto& step = bank[(size_t) i];
        const bool isSelected = i == model.selectedStep;
        const bool isPlaying = i == published.playingStep;
        const float span = juce::MathConstants<float>::twoPi / (float) numSteps;
        const SegmentAngles angles { (float) i * span + segmentGap, (float) (i + 1) * span - segmentGap };

        // The segment's face and outline: red for the selected step, lighter for the playing one.
        const auto& sector = sectors.sector (i, numSteps, g);
        g.setColour (juce::Colour (isSelected ? 0xff2a1a1eu : (isPlaying ? 0xff26292fu : 0xff191b20u)));
        g.fillPath (sector.shape);
        g.setColour (isSelected ? hotRed : panelOutline);
        g.fillPath (isSelected ? sector.thickOutline : sector.thinOutline);

        paintSegmentBars (g, step, numSteps, angles, isPlaying || isSelected, bars);
        paintSegmentTexts (g, step, numSteps, angles.middle());
        // Past the rim, an LED lit while the step plays.
        const auto led = onRing (ledRadius, angles.middle());
        if (clipMayShow (g, boxAround (led, 18.0f, 18.0f)))
            drawLed (g, led.x, led.y, isPlaying, accentRed, 3.2f);
    }
}

// The chop's stretch of the overview as bars across the segment, their length the peaks';
// without audio, a decay that says "a hit".
void Content::paintSegmentBars (juce::Graphics& g, const pl::Step& step, int numSteps, SegmentAngles angles,
                                bool highlighted, RingBars bars)
{
    // Chop numSteps (one past the ring) is allowed on purpose, so a chop left over from a
    // longer pattern reads as "no audio here".
    const int chop = juce::jlimit (0, numSteps, (int) step.chop);
    const float from = chopStart (chop), to = chopEnd (chop);
    const int peakCount = (int) peaks.size();
    const bool withAudio = peakCount > 0 && to > from;
    const auto barColour =
        (step.reverse ? accentCyan : accentRed).withAlpha (step.mute ? 0.18f : (highlighted ? 1.0f : 0.72f));
    g.setColour (barColour);
    for (int b = 0; b < bars.count; ++b)
    {
        // How far along the segment the bar stands, and how far through the chop it reads.
        const float along = (float) b / (float) bars.count;
        const float angle = angles.start + (0.12f + 0.76f * along) * (angles.end - angles.start);
        const float throughChop = step.reverse ? 1.0f - along : along;
        float level;
        if (withAudio)
        {
            const int column =
                juce::jlimit (0, peakCount - 1, (int) ((from + (to - from) * throughChop) * (float) peakCount));
            level = peaks[(size_t) column] / bars.peakMax;
        }
        else
        {
            level = std::exp (-3.2f * throughChop) + 0.12f;
        }
        const float length = std::max (3.0f, 46.0f * std::sqrt (std::min (level, 1.0f)));
        const juce::Line<float> bar (onRing (barRadius - length / 2.0f, angle),
                                     onRing (barRadius + length / 2.0f, angle));
        if (clipMayShow (g, juce::Rectangle<float> (bar.getStart(), bar.getEnd()).expanded (3.0f)))
            g.drawLine (bar, 3.0f);
    }
}

void Content::paintNeedle (juce::Graphics& g)
{
    const float phase = published.phase;
    if (published.playingStep < 0 || ! clipMayShow (g, needleArea (phase).toFloat()))
        return;
    const ClipToRows rows (g, needleArea (phase).toFloat(), (float) designWidth);
    const float angle = phase * juce::MathConstants<float>::twoPi;
    g.setColour (juce::Colour (0xd9ffffff));
    g.drawLine ({ onRing (144.0f, angle), onRing (282.0f, angle) }, 2.0f);
}

// Bank A to D; the faces are fixed, the outline, letter and glow of the current bank change.
void Content::paintBankButtons (juce::Graphics& g, const pl::Model& model, bool fixed, bool changing)
{
    for (int i = 0; i < pl::numBanks; ++i)
    {
        const float x = 328.0f + 44.0f * (float) i;
        const bool on = i == model.currentBank; // unclamped: a stray bank index lights none
        const juce::Rectangle<float> face (x, buttonTop, 38.0f, buttonHeight);
        const juce::Rectangle<float> edge (x + 0.5f, buttonTop + 0.5f, 37.0f, 33.0f);
        if (fixed)
            buttonFace (g, face);
        if (! changing)
            continue;
        addHitZone (face, [this, i] (const juce::MouseEvent&) { edit ([i] (pl::Model& m) { m.currentBank = i; }); });
        if (! clipMayShow (g, face.expanded (2.0f)))
            continue;
        g.setColour (on ? accentRed.withAlpha ((juce::uint8) 0x73) : pillOutline);
        g.drawRoundedRectangle (edge, 9.0f, 1.0f);
        drawText (g, juce::String::charToString ((juce::juce_wchar) ('A' + i)),
                  { x + 11.0f, buttonTop, 23.0f, buttonHeight }, 12.0f, 1, on ? textWhite : textDim,
                  juce::Justification::centred, 0.0f);
        if (on)
        {
            g.setColour (accentRed.withAlpha ((juce::uint8) 0xcc));
            g.drawRoundedRectangle (edge, 9.0f, 1.2f);
        }
    }
}

// The bank operations, all fixed; only their click zones come with the changing layer.
void Content::paintShortcuts (juce::Graphics& g, bool fixed, bool changing)
{
    if (fixed)
    {
        auto shortcutsFont = kelv::SharedGfx::font (9.0f, 1);
        shortcutsFont.setExtraKerningFactor (2.0f / 9.0f);
        g.setFont (shortcutsFont);
        g.setColour (textGrey);
        kelv::drawText (g, "ATAJOS", { 900.0f, 628.0f, 212.0f, 12.0f }, juce::Justification::centredRight);
    }

    // Laid out from the right edge leftwards, 6 units apart.
    struct Shortcut
    {
        const char* label;
        float width;
        int operation;
    };
    const Shortcut shortcuts[] = { { "Reset", 70.0f, resetOrder },
                                   { "Aleatorio", 90.0f, randomizeChops },
                                   { "Todo reversa", 108.0f, toggleReverse } };
    float right = 1112.0f;
    for (const auto& shortcut : shortcuts)
    {
        const float w = shortcut.width, x = right - w;
        right = x - 6.0f;
        const juce::Rectangle<float> face (x, buttonTop, w, buttonHeight);
        if (fixed)
        {
            buttonFace (g, face);
            g.setColour (pillOutline);
            g.drawRoundedRectangle ({ x + 0.5f, buttonTop + 0.5f, std::max (0.0f, w - 1.0f), 33.0f }, 9.0f, 1.0f);
            drawText (g, shortcut.label, { x + 11.0f, buttonTop, w - 15.0f, buttonHeight }, 11.0f, 1, textDim,
                      juce::Justification::centred, 0.0f);
        }
        if (! changing)
            continue;
        const int op = shortcut.operation;
        addHitZone (face, [this, op] (const juce::MouseEvent&) { processor.stepOperation (op); });
    }
}

const Content::RingSectors::Sector& Content::RingSectors::sector (int step, int numSteps, juce::Graphics& g)
{
    // What Graphics::strokePath strokes, with the accuracy it takes from the device scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (numSteps != steps || scale != pixelScale)
    {
        steps = numSteps;
        pixelScale = scale;
        const float span = juce::MathConstants<float>::twoPi / (float) numSteps;
        for (int k = 0; k < numSteps; ++k)
        {
            const float a0 = (float) k * span + segmentGap, a1 = (float) (k + 1) * span - segmentGap;
            auto& built = made[(size_t) k];
            built.shape.clear();
            built.shape.addCentredArc (centreX, centreY, outerRadius, outerRadius, 0.0f, a0, a1, true);
            built.shape.lineTo (onRing (innerRadius, a1));
            built.shape.addCentredArc (centreX, centreY, innerRadius, innerRadius, 0.0f, a1, a0, false);
            built.shape.closeSubPath();
            for (const bool thick : { false, true })
                juce::PathStrokeType (thick ? 2.0f : 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                    .createStrokedPath (thick ? built.thickOutline : built.thinOutline, built.shape, {}, scale);
        }
    }
    return made[(size_t) step];
}

juce::Rectangle<int> Content::needleArea (float phase)
{
    const float angle = phase * juce::MathConstants<float>::twoPi;
    return juce::Rectangle<float> (onRing (144.0f, angle), onRing (282.0f, angle))
        .expanded (3.0f)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> Content::segmentArea (int step, int numSteps)
{
    if (numSteps <= 0 || step < 0 || step >= numSteps)
        return {};
    // From the tags, which may reach a little inside the segment, out past the LED's glow;
    // the outer arc's extremes where it crosses an axis.
    constexpr float inner = 140.0f, outer = 280.0f;
    const float span = juce::MathConstants<float>::twoPi / (float) numSteps;
    const float a0 = (float) step * span, a1 = (float) (step + 1) * span;
    juce::Point<float> points[9] = { onRing (inner, a0), onRing (outer, a0), onRing (inner, a1), onRing (outer, a1) };
    int count = 4;
    for (int quarter = 0; quarter <= 4; ++quarter)
    {
        const float axis = (float) quarter * juce::MathConstants<float>::halfPi;
        if (axis > a0 && axis < a1)
            points[count++] = onRing (outer, axis);
    }
    const auto box = juce::Rectangle<float>::findAreaContainingPoints (points, count);
    return box.expanded (3.0f).getSmallestIntegerContainer();
}

void Content::ringTextAreas (int numSteps, std::vector<juce::Rectangle<int>>& areas)
{
    const auto add = [&areas] (juce::Rectangle<float> box)
    { areas.push_back (box.expanded (3.0f).getSmallestIntegerContainer()); };
    // The title with its LED, as wide as its text.
    const auto title = utf8 ("TAMBOR · ") + juce::String (numSteps) + " SHOTS";
    add ({ 328.0f, 108.0f, 12.0f + textWidth (title, 10.0f, 2, 3.0f), 14.0f });
    const int n = juce::jmin (numSteps, pl::maxSteps);
    for (int i = 0; i < n; ++i)
    {
        const float span = juce::MathConstants<float>::twoPi / (float) n;
        const float middle = ((float) i + 0.5f) * span;
        add (boxAround (onRing (chopRadius, middle), 32.0f, 18.0f));
        add (boxAround (onRing (tagRadius, middle), 44.0f, 14.0f));
    }
    add ({ 610.0f, 488.0f, 220.0f, 14.0f }); // the capture hint
    for (int i = 0; i < pl::numBanks; ++i)
        add ({ 328.0f + 44.0f * (float) i, buttonTop, 38.0f, buttonHeight });
}

int Content::stepAtPoint (juce::Point<float> p) const
{
    const float dx = p.x - centreX, dy = p.y - centreY;
    const float d = std::sqrt (dx * dx + dy * dy);
    // The band reaches past the drawn segments (262) so the LEDs count as their step's.
    if (d < hitInner || d > hitOuter)
        return -1;

    const int n = processor.readModel ([] (const pl::Model& m) { return (int) m.numSteps; });
    if (n <= 0)
        return -1;

    float theta = std::atan2 (dx, -dy); // 0 at 12 o'clock, growing clockwise
    if (theta < 0.0f)
        theta += juce::MathConstants<float>::twoPi;
    return juce::jlimit (0, n - 1, (int) (theta / juce::MathConstants<float>::twoPi * (float) n));
}
} // namespace plui
