#include "PixelLayer.h"

#include <cmath>

namespace plui
{
namespace
{
// The software renderer keeps its transform in a protected member; a pointer to that member,
// taken through a class derived from the renderer, reads it without touching anything else.
struct RendererAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform transformOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        const auto stackMember = &RendererAccess::stack;
        return (renderer.*stackMember)->transform.getTransform();
    }
};

bool near (float a, float b)
{
    return std::abs (a - b) < 1.0e-5f;
}

bool sameShape (const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    return near (a.mat00, b.mat00) && near (a.mat11, b.mat11) && near (a.mat02, b.mat02) && near (a.mat12, b.mat12);
}
} // namespace

juce::AffineTransform deviceTransform (juce::Graphics& g, bool* exact)
{
    auto& context = g.getInternalContext();
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
    if (exact != nullptr)
        *exact = software != nullptr;
    if (software != nullptr)
        return RendererAccess::transformOf (*software);
    return juce::AffineTransform::scale (context.getPhysicalPixelScaleFactor());
}

void PixelLayer::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, bool opaque,
                       const std::function<void (juce::Graphics&)>& painter)
{
    bool exact = false;
    const auto t = deviceTransform (g, &exact);
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat11 <= 0.0f || area.isEmpty())
    {
        painter (g);
        return;
    }

    // The user origin lands on a whole device pixel plus a phase; only the phase and the
    // scale shape the picture, the whole pixels only say where it goes.
    const float wholeX = std::floor (t.getTranslationX()), wholeY = std::floor (t.getTranslationY());
    const juce::AffineTransform phased (t.mat00, 0.0f, t.getTranslationX() - wholeX, 0.0f, t.mat11,
                                        t.getTranslationY() - wholeY);

    if (! image.isValid() || key != madeKey || area != madeArea || opaque != madeOpaque || exact != madeExact
        || ! sameShape (phased, madeFor))
    {
        // For another renderer the picture is of its own kind, so that it need not be
        // converted each time it is drawn.
        pixels = area.toFloat().transformedBy (phased).getSmallestIntegerContainer();
        const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
        image = exact ? juce::Image (format, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType())
                      : juce::Image (format, pixels.getWidth(), pixels.getHeight(), true);
        juce::Graphics layer (image);
        layer.addTransform (phased.translated ((float) -pixels.getX(), (float) -pixels.getY()));
        painter (layer);
        madeFor = phased;
        madeArea = area;
        madeKey = key;
        madeOpaque = opaque;
        madeExact = exact;
        ++paints;
    }

    // A translation by whole pixels: the renderer copies the pixels as they are. Low
    // resampling quality makes it round a position a float error leaves just off a pixel.
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        image, juce::AffineTransform::translation (wholeX + (float) pixels.getX(), wholeY + (float) pixels.getY())
                   .followedBy (t.inverted()));
}

void PixelLayer::clear()
{
    image = juce::Image();
}
} // namespace plui
