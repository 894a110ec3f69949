/*
 * Records what is painted so that tests can check it in design coordinates. RecordingRenderer
 * overrides the software renderer's fill, line, image and glyph calls: each one first stores a
 * FillRecord or GlyphRecord with its shape, fill and font mapped back to design coordinates, and
 * then forwards the call so the image is still painted. The mapping is the current saved state's
 * transform followed by 1/designScale. record builds the target image at the chosen scale and
 * clears it without the recorder. It then paints through a Graphics that is scaled up again, so
 * the paint code works in design units.
 */
#include "RecordingRenderer.h"

namespace editor_testing
{
RecordingRenderer::RecordingRenderer (const juce::Image& target, float scale)
    : juce::LowLevelGraphicsSoftwareRenderer (target), designScale (scale)
{
}

juce::AffineTransform RecordingRenderer::toDesign() const
{
    // The state transform already includes the scale that record adds, so dividing by designScale
    // gives design units back: at scale 2, device point (200, 100) becomes (100, 50).
    return stack->transform.getTransform().followedBy (juce::AffineTransform::scale (1.0f / designScale));
}

juce::FillType RecordingRenderer::currentFillInDesign() const
{
    // Read from the saved state itself, so saveState / restoreState pairs are honoured.
    auto fill = stack->fillType;
    if (fill.isGradient())
    {
        // The gradient points are mapped through the fill's own transform and then to design
        // coordinates. The transform is then cleared so the mapping is not applied a second time.
        auto gradient = *fill.gradient;
        const auto t = fill.transform.followedBy (toDesign());
        gradient.point1 = gradient.point1.transformedBy (t);
        gradient.point2 = gradient.point2.transformedBy (t);
        fill.setGradient (gradient);
        fill.transform = {};
    }
    return fill;
}

void RecordingRenderer::recordFill (FillRecord::Kind kind, const juce::Path& userShape,
                                    const juce::AffineTransform& extra)
{
    FillRecord r;
    r.kind = kind;
    r.path = userShape;
    // The call's own transform is applied first and then the device-to-design mapping, so both the
    // path and the bounds taken from it are in design coordinates.
    r.path.applyTransform (extra.followedBy (toDesign()));
    r.bounds = r.path.getBounds();
    r.fill = currentFillInDesign();
    fills.push_back (r);
}

namespace
{
juce::Path shapeOf (juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRectangle (r);
    return p;
}
} // namespace

void RecordingRenderer::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    // The fill is recorded before it is forwarded, and recording does not look at the clip, so a
    // fill that is clipped away is still recorded.
    recordFill (FillRecord::Kind::rectangle, shapeOf (r.toFloat()));
    LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
}

void RecordingRenderer::fillRect (const juce::Rectangle<float>& r)
{
    recordFill (FillRecord::Kind::rectangle, shapeOf (r));
    LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void RecordingRenderer::fillRectList (const juce::RectangleList<float>& list)
{
    // A whole rectangle list becomes one record with one sub-path per rectangle; subPathBounds
    // splits it back.
    juce::Path p;
    for (auto& r : list)
        p.addRectangle (r);
    recordFill (FillRecord::Kind::rectangle, p);
    LowLevelGraphicsSoftwareRenderer::fillRectList (list);
}

void RecordingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    recordFill (FillRecord::Kind::path, path, t);
    LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void RecordingRenderer::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    // The image's bounds are mapped through t so the record's bounds are right. The path is then
    // cleared, leaving images with bounds but an empty path.
    recordFill (FillRecord::Kind::image, shapeOf (image.getBounds().toFloat()), t);
    fills.back().path.clear();
    LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
}

void RecordingRenderer::drawLine (const juce::Line<float>& line)
{
    juce::Path p;
    p.startNewSubPath (line.getStart());
    p.lineTo (line.getEnd());
    recordFill (FillRecord::Kind::line, p);
    LowLevelGraphicsSoftwareRenderer::drawLine (line);
}

void RecordingRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    const auto& font = stack->font;
    const auto design = t.followedBy (toDesign());
    // The square root of the determinant's magnitude gives the uniform scale of the glyph
    // transform: a transform scaling by 2 on both axes has determinant 4, giving 2.
    const auto scale = std::sqrt (std::abs (design.getDeterminant()));

    GlyphRecord g;
    // The glyph number is taken as the code point, which holds only for typefaces that number
    // their glyphs by code point.
    g.codePoint = (juce::juce_wchar) glyphNumber;
    g.baseline = juce::Point<float>().transformedBy (design);
    // The advance is the width of that one character in the state's font.
    const auto advance = font.getStringWidthFloat (juce::String::charToString (g.codePoint));
    // The box runs from ascent above the baseline down through the font height and is then mapped
    // with the glyph's transform.
    g.box = juce::Rectangle<float> (0.0f, -font.getAscent(), advance, font.getHeight()).transformedBy (design);
    g.height = font.getHeight() * scale;
    g.fill = currentFillInDesign();
    g.font = font;
    // The typeface really used: a font's names survive when JUCE swaps its typeface for
    // another (as Font::setStyleFlags does), so they prove nothing.
    if (auto typeface = font.getTypefacePtr())
    {
        g.typefaceName = typeface->getName();
        g.typefaceStyle = typeface->getStyle();
    }
    glyphs.push_back (g);

    LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

std::vector<GlyphRecord> RecordingRenderer::glyphsIn (juce::Rectangle<float> area) const
{
    std::vector<GlyphRecord> inside;
    for (auto& g : glyphs)
        if (area.contains (g.box.getCentre()))
            inside.push_back (g);
    return inside;
}

juce::String RecordingRenderer::textIn (juce::Rectangle<float> area) const
{
    juce::String s;
    for (auto& g : glyphsIn (area))
        s += juce::String::charToString (g.codePoint);
    return s;
}

juce::String RecordingRenderer::text() const
{
    juce::String s;
    for (auto& g : glyphs)
        s += juce::String::charToString (g.codePoint);
    return s;
}

std::vector<juce::Rectangle<float>> subPathBounds (const juce::Path& path)
{
    std::vector<juce::Rectangle<float>> result;
    juce::Path current;
    // Stores the bounds of the sub-path built so far, if it has any, and starts a new one.
    const auto flush = [&]
    {
        if (! current.isEmpty())
            result.push_back (current.getBounds());
        current.clear();
    };

    for (juce::Path::Iterator i (path); i.next();)
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (i.elementType)
        {
            case E::startNewSubPath:
                // Each new sub-path closes off the previous one, so every sub-path gets its own
                // bounds.
                flush();
                current.startNewSubPath (i.x1, i.y1);
                break;
            case E::lineTo:
                current.lineTo (i.x1, i.y1);
                break;
            case E::quadraticTo:
                current.quadraticTo (i.x1, i.y1, i.x2, i.y2);
                break;
            case E::cubicTo:
                current.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3);
                break;
            case E::closePath:
                current.closeSubPath();
                break;
        }
    }
    // The last sub-path has no following start, so it is flushed here.
    flush();
    return result;
}

Recording record (int designWidth, int designHeight, const std::function<void (juce::Graphics&)>& paint, float scale,
                  juce::Colour background)
{
    Recording r;
    // The size is rounded after scaling, so 1440 by 900 at scale 1.5 gives 2160 by 1350.
    r.image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) designWidth * scale),
                           juce::roundToInt ((float) designHeight * scale), true, juce::SoftwareImageType());
    {
        // The clear uses an ordinary Graphics in its own scope, so it is done before the recorder
        // exists and never shows up in the records.
        juce::Graphics clear (r.image);
        clear.fillAll (background);
    }
    // The Recording owns the renderer, so the records outlive the local Graphics below.
    r.renderer = std::make_unique<RecordingRenderer> (r.image, scale);
    juce::Graphics g (*r.renderer);
    // Scaling the Graphics lets paint draw in design units, while toDesign divides the same scale
    // back out.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return r;
}
} // namespace editor_testing
