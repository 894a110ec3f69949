/*
 * Gtest pixel checks on painted images. Every area check first clips its area to the image, so
 * pixels outside the image are never read. allPixelsNear and imagesNear count every pixel that is
 * off and keep the first one in row order for the failure message. imagesNear skips rows that are
 * equal byte for byte before it compares colours, and boundsOfPixelsNotNear grows one rectangle
 * around every pixel that differs from the given colour.
 */
#include "Pixels.h"

#include <cstdlib>
#include <cstring>

namespace editor_testing
{
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    // The channels are widened to int before they are subtracted, so tolerance 0 means exact and
    // tolerance 2 accepts 0x10 against 0x12.
    const auto close = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
           && close (a.getBlue(), b.getBlue());
}

testing::AssertionResult allPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                        int tolerance)
{
    int off = 0;
    juce::String first;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = pixelAt (image, x, y); ! isNear (c, colour, tolerance) && off++ == 0)
                first = "(" + juce::String (x) + ", " + juce::String (y) + ") is " + c.toDisplayString (true);

    // This is checked after clipping, so an area wholly outside the image fails instead of passing
    // with nothing compared.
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
    // Clipped like allPixelsNear, so an area outside the image counts 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isNear (pixelAt (image, x, y), colour, tolerance) ? 1 : 0;
    return count;
}

testing::AssertionResult imagesNear (const juce::Image& a, const juce::Image& b, int tolerance, int allowedOff)
{
    // A size mismatch fails before any bitmap is read, because the row loop below indexes both
    // images with a's width and height.
    if (a.getBounds() != b.getBounds())
        return testing::AssertionFailure()
               << "the sizes differ: " << a.getBounds().toString() << " and " << b.getBounds().toString();

    // Whole rows first: most of them are equal byte for byte.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int off = 0, largest = 0;
    juce::String first;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        // Bytes are compared only when both formats match, and the row length is width times pixel
        // stride. Images in different formats always go to the per-pixel colour check.
        if (da.pixelFormat == db.pixelFormat
            && std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride))
                   == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            // d is the largest single-channel difference. largest also counts pixels within
            // tolerance, so the message shows the worst difference seen.
            const int d = juce::jmax (std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
            largest = juce::jmax (largest, d);
            if (d > tolerance && off++ == 0)
                first = "(" + juce::String (x) + ", " + juce::String (y) + ") is " + p.toDisplayString (true) + " and "
                        + q.toDisplayString (true);
        }
    }
    // allowedOff lets a few pixels through, so 3 pixels off with allowedOff 3 still passes.
    if (off <= allowedOff)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << off << " pixels differ by more than " << tolerance << " (at most " << largest
                                       << "), first " << first.toStdString();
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
