#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows: a grab of a screen area, for tests that open real windows under
// Xvfb. An invalid image when there is no display.
namespace editor_testing
{
juce::Image captureScreen (juce::Rectangle<int> area); // [message]
bool haveDisplay();
} // namespace editor_testing
