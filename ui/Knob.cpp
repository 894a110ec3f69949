#include "Knob.h"
#include "Paint.h"
#include "PixelLayer.h"

namespace plui
{
namespace
{
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f; // 225 degrees, 7:30
constexpr float travel = juce::MathConstants<float>::pi * 1.5f;      // 270 degrees

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

Knob::Knob() : colour (accentRed) {}

Knob::~Knob() = default;

juce::Rectangle<int> Knob::boundsFor (int d, int cx, int top) noexcept
{
    return { cx - (d + 30) / 2, top, d + 30, d + 40 };
}

float Knob::currentValue() const
{
    return getValue ? getValue() : 0.0f;
}

void Knob::begin() const
{
    if (onDragStart)
        onDragStart();
}

void Knob::end() const
{
    if (onDragEnd)
        onDragEnd();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // A value outside the range (a step at -100 dB from a stored state) starts from the
    // range edge, so the first movement goes the way the mouse goes.
    dragStartValue = juce::jlimit (0.0f, 1.0f, currentValue());
    dragStartY = e.position.y;
    begin();
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    // Recomputed from the press point on every event, so nothing accumulates: 200 pixels
    // cover the range, about 833 with Shift.
    const float sensitivity = e.mods.isShiftDown() ? 0.0012f : 0.005f;
    const float v = juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - e.position.y) * sensitivity);
    if (setValue)
        setValue (v);
    repaint();
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    end();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    begin();
    if (setValue)
        setValue (defaultValue);
    end();
    repaint();
}

float Knob::settled (float v) const
{
    return settle ? settle (v) : v;
}

float Knob::wheelTarget (float from, float deltaY) const
{
    const float target = juce::jlimit (0.0f, 1.0f, from + deltaY * 0.06f);
    if (settled (target) != from || deltaY == 0.0f)
        return target;

    // One notch (50/256 on Linux) moves a knob by about 0.012, less than half a step of a
    // stepped setting, which would round it back where it was: the notch goes on to the
    // first value that lands elsewhere, one step the wheel's way. The settling is monotonic,
    // so halving the span between "lands where it was" and "lands elsewhere" finds it.
    float same = target, other = deltaY > 0.0f ? 1.0f : 0.0f;
    if (settled (other) == from)
        return target; // at the end of the range: it stays put
    for (int i = 0; i < 40; ++i)
    {
        const float mid = same + (other - same) * 0.5f;
        if (mid == same || mid == other)
            break;
        (settled (mid) == from ? same : other) = mid;
    }
    return other;
}

void Knob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! std::isfinite (wheel.deltaY))
        return;
    begin();
    if (setValue && getValue)
        setValue (wheelTarget (getValue(), wheel.deltaY));
    end();
    repaint();
}

void Knob::paint (juce::Graphics& g)
{
    const float d = (float) diameter;
    const float v = juce::jlimit (0.0f, 1.0f, currentValue());
    const float cx = (float) getWidth() / 2.0f, cy = d / 2.0f + 2.0f, r = d / 2.0f - 4.0f;
    const float valueAngle = startAngle + v * travel;

    // Two pictures hold what the value never moves: the track under the value arc, and the
    // ticks and body over it. Without an exact device transform they are drawn each time.
    bool exact = false;
    deviceTransform (g, &exact);
    const juce::Rectangle<int> dial (0, 0, getWidth(), juce::jmin (getHeight(), diameter + 4));
    const auto key = (juce::int64) diameter;
    if (exact)
        track.draw (g, dial, key, false, [this] (juce::Graphics& picture) { paintTrack (picture); });
    else
        paintTrack (g);

    // The value arc with its glow.
    const auto valueArc = arc (cx, cy, r, startAngle, valueAngle);
    g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
    g.strokePath (valueArc, roundStroke (8.0f));
    g.setColour (colour);
    g.strokePath (valueArc, roundStroke (4.0f));

    if (exact)
        body.draw (g, dial, key, false, [this] (juce::Graphics& picture) { paintBody (picture); });
    else
        paintBody (g);

    // Pointer.
    const float r2 = d * 0.34f, r3 = r2 * 0.64f;
    g.setColour (colour);
    const juce::Point<float> centre (cx, cy);
    g.drawLine ({ centre.getPointOnCircumference (0.35f * r3, valueAngle),
                  centre.getPointOnCircumference (r2 - 3.0f, valueAngle) },
                3.0f);

    if (showText)
    {
        const float w = (float) getWidth();
        drawText (g, valueText ? valueText() : juce::String(), { 0.0f, d + 4.0f, w, 16.0f }, 12.0f, 2, textWhite,
                  juce::Justification::centred, 0.0f);
        drawText (g, label, { 0.0f, d + 21.0f, w, 13.0f }, 9.0f, 1, textGrey, juce::Justification::centred, 1.8f);
    }
}

void Knob::paintTrack (juce::Graphics& g) const
{
    const float d = (float) diameter;
    const float cx = (float) getWidth() / 2.0f, cy = d / 2.0f + 2.0f, r = d / 2.0f - 4.0f;
    g.setColour (juce::Colour (0xff0b0c0e));
    g.strokePath (arc (cx, cy, r, startAngle, startAngle + travel), roundStroke (4.0f));
}

void Knob::paintBody (juce::Graphics& g) const
{
    const float d = (float) diameter;
    const float cx = (float) getWidth() / 2.0f, cy = d / 2.0f + 2.0f, r = d / 2.0f - 4.0f;

    // Eleven ticks (visible only on dials large enough for them to clear the rim).
    g.setColour (juce::Colour (0xff555a63));
    const juce::Point<float> centre (cx, cy);
    for (int i = 0; i <= 10; ++i)
    {
        const float a = startAngle + (float) i * travel / 10.0f;
        g.drawLine ({ centre.getPointOnCircumference (r - 7.0f, a), centre.getPointOnCircumference (r - 11.0f, a) },
                    1.0f);
    }

    // Rim, knurled skirt of 48 shaded segments, cap.
    const float r2 = d * 0.34f;
    g.setColour (juce::Colour (0xff0b0c0e));
    g.fillEllipse (cx - (r2 + 2.0f), cy - (r2 + 2.0f), 2.0f * (r2 + 2.0f), 2.0f * (r2 + 2.0f));
    constexpr float segment = juce::MathConstants<float>::twoPi / 48.0f;
    for (int j = 0; j < 48; ++j)
    {
        const float aj = (float) j * segment;
        const float k = 0.62f * (0.5f + 0.4f * std::cos (2.0f * (aj - 0.6f)) + 0.1f * std::cos (6.0f * aj));
        juce::Path piece;
        piece.addPieSegment (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2, aj, (float) (j + 1) * segment + 0.01f, 0.0f);
        g.setColour (juce::Colour::fromFloatRGBA (k + 0.28f, k + 0.29f, k + 0.31f, 1.0f));
        g.fillPath (piece);
    }
    const float r3 = r2 * 0.64f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3f46), cx - 0.3f * r3, cy - 0.4f * r3,
                                             juce::Colour (0xff16181c), cx + r3, cy + r3, true));
    g.fillEllipse (cx - r3, cy - r3, 2.0f * r3, 2.0f * r3);
}
} // namespace plui
