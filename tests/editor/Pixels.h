#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

// Pixel checks for images painted at scale 1.0, where a pixel is a design unit.
namespace editor_testing
{
juce::Colour pixelAt (const juce::Image& image, int x, int y); // [message]

// Every channel (alpha included) within tolerance.
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 0); // [message]

// Names the first pixel that is off, and how many are.
testing::AssertionResult allPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                        int tolerance = 0); // [message]

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     int tolerance = 0); // [message]

// The smallest rectangle holding every pixel that is not near the colour (empty when none is).
juce::Rectangle<int> boundsOfPixelsNotNear (const juce::Image& image, juce::Colour colour,
                                            int tolerance = 0); // [message]

// Two images of one size alike: no more than allowedOff pixels with a channel off by more than
// tolerance. Names how many are, the largest difference and the first such pixel.
testing::AssertionResult imagesNear (const juce::Image& a, const juce::Image& b, int tolerance = 0,
                                     int allowedOff = 0); // [message]
} // namespace editor_testing
