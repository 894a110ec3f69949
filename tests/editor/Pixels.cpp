#include "Pixels.h"

#include <cstdlib>

namespace editor_testing
{
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto close = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
           && close (a.getBlue(), b.getBlue());
}

testing::AssertionResult allPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int off = 0;
    juce::String first;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = pixelAt (image, x, y); ! isNear (c, colour, tolerance) && off++ == 0)
                first = "(" + juce::String (x) + ", " + juce::String (y) + ") is " + c.toDisplayString (true);

    if (area.isEmpty())
        return testing::AssertionFailure() << "the area lies outside the image";
    if (off == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << off << " pixels are not " << colour.toDisplayString (true).toStdString()
                                       << ", first " << first.toStdString();
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isNear (pixelAt (image, x, y), colour, tolerance) ? 1 : 0;
    return count;
}

juce::Rectangle<int> boundsOfPixelsNotNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isNear (pixelAt (image, x, y), colour, tolerance))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}
} // namespace editor_testing
