#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <vector>

namespace editor_testing
{
// One glyph as drawn. Whitespace never reaches the renderer, so recorded texts have no spaces.
struct GlyphRecord
{
    juce::juce_wchar codePoint = 0;           // typefaces made from memory use the code point as glyph number
    juce::Point<float> baseline;              // left end of the glyph on its baseline, design coordinates
    juce::Rectangle<float> box;               // advance width by font height, design coordinates
    float height = 0.0f;                      // font height in design units
    juce::FillType fill;                      // the fill it was drawn in (gradient points in design coordinates)
    juce::Font font;                          // the font as the renderer got it
    juce::String typefaceName, typefaceStyle; // of the typeface object that drew it

    juce::Colour colour() const { return fill.colour; }
};

// One filled shape as drawn.
struct FillRecord
{
    enum class Kind
    {
        rectangle,
        path,
        line,
        image
    };

    Kind kind = Kind::rectangle;
    juce::Rectangle<float> bounds; // design coordinates
    juce::FillType fill;           // colour, or gradient with points in design coordinates
    juce::Path path;               // the shape in design coordinates (empty for images)

    bool isGradient() const { return fill.isGradient(); }
    juce::Colour colour() const { return fill.colour; }
};

// A software renderer that paints normally into its image and records every glyph and every
// fill, with positions mapped back to design coordinates (device pixels / designScale).
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingRenderer (const juce::Image& target, float designScale = 1.0f); // [message]

    std::vector<GlyphRecord> glyphs;
    std::vector<FillRecord> fills;

    // The code points of the glyphs whose box centre lies inside the area, in drawing order.
    juce::String textIn (juce::Rectangle<float> designArea) const; // [message]
    juce::String text() const;                                     // every glyph drawn [message]

    // The glyphs whose box centre lies inside the area.
    std::vector<GlyphRecord> glyphsIn (juce::Rectangle<float> designArea) const; // [message]

    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    juce::AffineTransform toDesign() const;
    juce::FillType currentFillInDesign() const;
    void recordFill (FillRecord::Kind kind, const juce::Path& userShape, const juce::AffineTransform& extra = {});

    float designScale;
};

// The bounds of each sub-path (a path of added rectangles gives back the rectangles).
std::vector<juce::Rectangle<float>> subPathBounds (const juce::Path& path); // [message]

// An image painted at a scale, with its recording. The image is cleared to the background
// first (that clear is not recorded), so pixel colours are exact where nothing blends.
struct Recording
{
    juce::Image image;
    std::unique_ptr<RecordingRenderer> renderer;

    const std::vector<GlyphRecord>& glyphs() const { return renderer->glyphs; }
    const std::vector<FillRecord>& fills() const { return renderer->fills; }
};

Recording record (int designWidth, int designHeight, const std::function<void (juce::Graphics&)>& paint,
                  float scale = 1.0f, juce::Colour background = juce::Colours::black); // [message]
} // namespace editor_testing
