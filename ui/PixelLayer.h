#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace plui
{
// The transform from the context's user space to its device pixels. JUCE's software renderer
// knows it exactly (exact is set); for any other context it is taken to be the pixel scale
// alone, with the user origin on a device pixel.
juce::AffineTransform deviceTransform (juce::Graphics& g, bool* exact = nullptr); // [message]

// A picture of what a painter draws in an area, kept in device pixels, so that drawing it
// again is a plain copy of the very pixels the painter would have drawn there. It stays
// valid while the context's scale, the sub-pixel phase of its origin and the caller's key
// stay those it was painted for; any change paints it afresh. Under a rotation it is not
// used at all: the painter draws straight into the context.
class PixelLayer
{
public:
    // Draws the layer, painting it first when it is missing or stale. Opaque: the painter
    // covers every pixel of the area, so the picture needs no alpha channel.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 key, bool opaque,
               const std::function<void (juce::Graphics&)>& painter); // [message]

    void clear(); // [message]

    int timesPainted() const noexcept { return paints; } // [message]

private:
    juce::Image image;
    juce::Rectangle<int> pixels;   // the image's pixels, from the device pixel of the user origin
    juce::AffineTransform madeFor; // the device transform it was painted with, its whole pixels taken off
    juce::Rectangle<int> madeArea;
    juce::int64 madeKey = 0;
    bool madeOpaque = false, madeExact = false;
    int paints = 0;
};
} // namespace plui
