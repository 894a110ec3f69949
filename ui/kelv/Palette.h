#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kelv
{
// The maker's dark palette: 0 text, 1 section headers, 3 outlines, 9 wells, the rest
// background steps. Filled on first use, never changed afterwards.
const std::array<juce::Colour, 13>& palette(); // [message]

// 0 the primary accent (cyan-blue), 1 the secondary accent (violet).
const std::array<juce::Colour, 2>& accentColours(); // [message]
} // namespace kelv
