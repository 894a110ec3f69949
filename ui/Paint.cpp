/*
 * Implements the panel's shared drawing helpers. Private helpers build tracked fonts, vertical
 * gradients and hairlines, and the public painters combine them into panels, displays, LEDs,
 * pills, chips, plates and waveform bars. clipMayShow and ClipToRows let a partial repaint skip or
 * narrow what it draws. drawPill splits its work by Layer: the gradient face goes in the fixed
 * layer and the outline, LED and text in the changing one. drawText and textWidth both get their
 * font from trackedFont, so measured widths match drawn ones.
 */
#include "Paint.h"

#include "kelv/SharedGfx.h"
#include "kelv/SymbolText.h"

#include <algorithm>
#include <cmath>

namespace plui
{
namespace
{
juce::Font trackedFont (float height, int weight, float tracking)
{
    auto font = kelv::SharedGfx::font (height, weight);
    // JUCE's kerning is in font heights: tracking / height is about `tracking` pixels.
    if (tracking != 0.0f)
        font.setExtraKerningFactor (tracking / height);
    return font;
}

juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
{
    // The x stays the same at both ends, so the colour changes only from the area's top to its
    // bottom.
    return { top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false };
}

void line (juce::Graphics& g, float x1, float y1, float x2, float y2, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine (x1, y1, x2, y2, 1.0f);
}
} // namespace

bool clipMayShow (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Graphics::clipRegionIntersects looks at the clip's bounds only under a scale; reducing
    // the clip intersects it rectangle by rectangle.
    const juce::Graphics::ScopedSaveState state (g);
    // Rounding outward keeps a fractional area fully tested, and the saved state restores the clip
    // on return, so the test leaves g as it was.
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    return ! g.isClipEmpty();
}

ClipToRows::ClipToRows (juce::Graphics& g, juce::Rectangle<float> area, float rightEdge) : state (g)
{
    // JUCE rasterises a path over the clip's bounds; only the right edge of those bounds
    // changes the pixels it gives (what lies beyond leaves a trace in the last column).
    const auto rows = area.getSmallestIntegerContainer();
    // jmax keeps the area's own right edge when it already lies past rightEdge. For example, an
    // area spanning x 10 to 50.3 with rightEdge 1440 clips to columns 10 to 1440. The state member
    // restores the clip when this object is destroyed.
    g.reduceClipRegion (rows.withRight (juce::jmax (rows.getRight(), (int) std::ceil (rightEdge))));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, int weight,
               juce::Colour colour, juce::Justification justification, float tracking)
{
    g.setFont (trackedFont (height, weight, tracking));
    g.setColour (colour);
    kelv::drawText (g, text, area, justification);
}

float textWidth (const juce::String& text, float height, int weight, float tracking)
{
    return kelv::stringWidth (trackedFont (height, weight, tracking), text);
}

void drawScrew (juce::Graphics& g, float cx, float cy)
{
    // The radial gradient centres 2 px up and left of the screw and reaches pillTop about 8.5 px
    // away; the line below draws the 6 px slot.
    g.setGradientFill ({ juce::Colour (0xff8a8f98), cx - 2.0f, cy - 2.0f, pillTop, cx + 4.0f, cy + 4.0f, true });
    g.fillEllipse (cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);
    line (g, cx - 3.0f, cy, cx + 3.0f, cy, juce::Colour (0x99000000));
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The shadow is drawn first so the panel body covers its inner part; DropShadow takes an
    // integer rectangle, hence the rounding.
    juce::DropShadow (juce::Colour (0x8c000000), 34, { 0, 16 })
        .drawForRectangle (g,
                           { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) });

    g.setGradientFill (vertical (juce::Colour (0xff202328), juce::Colour (0xff15171b), area));
    g.fillRoundedRectangle (area, 18.0f);
    g.setColour (panelOutline);
    // Insetting by half a pixel keeps the 1 px stroke inside the area; the line after it is a
    // faint top highlight, inset 18 px to clear the corners.
    g.drawRoundedRectangle (area.reduced (0.5f), 18.0f, 1.0f);
    line (g, x + 18.0f, y + 1.5f, x + w - 18.0f, y + 1.5f, juce::Colour (0x12ffffff));

    drawScrew (g, x + 12.0f, y + 12.0f);
    drawScrew (g, x + w - 12.0f, y + 12.0f);
    drawScrew (g, x + 12.0f, y + h - 12.0f);
    drawScrew (g, x + w - 12.0f, y + h - 12.0f);
}

void drawDisplay (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (juce::Colour (0xff0a0c0b));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
    // The highlight sits just below the well, where light would catch its lower lip.
    const auto below = area.getBottom() + 0.5f;
    line (g, area.getX() + cornerSize, below, area.getRight() - cornerSize, below, juce::Colour (0x10ffffff));
}

void drawLed (juce::Graphics& g, float cx, float cy, bool on, juce::Colour colour, float radius)
{
    if (on)
    {
        const auto glow = 2.2f * radius;
        // Alpha 0x59 is about 35%; with radius 3 the halo reaches 6.6 px and is drawn under the
        // core.
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (cx - glow, cy - glow, 2.0f * glow, 2.0f * glow);
    }
    g.setColour (on ? colour : ledOff);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected,
               juce::Colour accent, bool withLed, float textHeight, Layer layer)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (drawsFixed (layer))
    {
        g.setGradientFill (vertical (pillTop, pillBottom, area));
        g.fillRoundedRectangle (area, 9.0f);
    }
    // A pill the clip leaves out costs no outline stroke.
    if (! drawsChanging (layer) || ! clipMayShow (g, area.expanded (4.0f)))
        return;
    g.setColour (selected ? accent.withAlpha ((juce::uint8) 0x73) : pillOutline);
    g.drawRoundedRectangle (area.reduced (0.5f), 9.0f, 1.0f);

    // The text starts 11 px in, or 23 px in when there is an LED, which spans x + 10 to x + 16.
    auto tx = x + 11.0f;
    if (withLed)
    {
        drawLed (g, x + 13.0f, y + h / 2.0f, selected, accent, 3.0f);
        tx = x + 23.0f;
    }
    // The text box ends 4 px short of the right edge: a 128 px pill with an LED leaves 101 px.
    drawText (g, text, { tx, y, x + w - tx - 4.0f, h }, textHeight, 1, selected ? textWhite : textDim,
              withLed ? juce::Justification::centredLeft : juce::Justification::centred, 0.0f);
}

void drawChip (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour)
{
    // The fill is the label's own colour at about 16% alpha, so the tint matches the text.
    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (area, 5.0f);
    drawText (g, text, area, 9.0f, 2, colour, juce::Justification::centred, 0.5f);
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, bool hot)
{
    // The hot plate gets a halo 4 px wider, a red gradient and a bright edge, and returns before
    // the top highlight.
    if (hot)
    {
        g.setColour (accentRed.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (area.expanded (4.0f), 13.0f);
        g.setGradientFill (vertical (hotRed, juce::Colour (0xffc10d1b), area));
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (hotRedEdge);
        g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);
        return;
    }

    g.setGradientFill (vertical (juce::Colour (0xff2c3037), juce::Colour (0xff1b1d22), area));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (plateOutline);
    g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);
    line (g, area.getX() + 8.0f, area.getY() + 1.5f, area.getRight() - 8.0f, area.getY() + 1.5f,
          juce::Colour (0x14ffffff));
}

void drawBars (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& peaks, float from, float to,
               bool reversed, juce::Colour colour)
{
    // Nothing is drawn for an empty list or a range with from not below to; the negated test also
    // rejects NaN.
    if (peaks.empty() || ! (from < to))
        return;

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // One bar per 3 px, at least 8: a 163 px strip gives 54 bars, each about 2 px wide with a 1 px
    // gap.
    const int n = std::max (8, (int) (w / 3.0f));
    // Levels are scaled to the loudest peak of the whole list, not just the stretch; the floor
    // avoids dividing by zero on silence.
    const auto maxPeak = std::max (*std::max_element (peaks.begin(), peaks.end()), 0.0001f);
    const auto bw = std::max (w / (float) n - 1.0f, 1.0f);
    const auto cy = y + h / 2.0f;
    const auto count = (int) peaks.size();

    juce::Path bars;
    for (int i = 0; i < n; ++i)
    {
        // Each bar samples at its centre. For example, n = 54, i = 0, from 0.25 and to 0.5 over
        // 1000 peaks give index 252; jlimit keeps to = 1 inside the list.
        const auto t = ((float) i + 0.5f) / (float) n;
        const auto at = reversed ? 1.0f - t : t;
        const auto index = juce::jlimit (0, count - 1, (int) ((from + (to - from) * at) * (float) count));
        const auto level = std::min (peaks[(size_t) index] / maxPeak, 1.0f);
        // The square root lifts quiet peaks: level 0.25 in a 42 px strip gives about 19.3 px. The
        // 1.5 px floor keeps silent bars visible.
        const auto bh = std::max (h * std::sqrt (level) * 0.92f, 1.5f);
        bars.addRectangle (x + w * (float) i / (float) n, cy - bh / 2.0f, bw, bh);
    }
    g.setColour (colour);
    // All bars go into one path and one fill.
    g.fillPath (bars);
}
} // namespace plui
