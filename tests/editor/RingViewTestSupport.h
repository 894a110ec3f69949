#pragma once

// Ring geometry at design coordinates and plain banks, for the ring view tests.
#include "processor/PlimoProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace editor_testing::ring_view
{
inline constexpr float twoPi = juce::MathConstants<float>::twoPi;

inline juce::Point<float> onRing (float radius, float angle)
{
    return { 720.0f + radius * std::sin (angle), 396.0f - radius * std::cos (angle) };
}
inline float middleOf (int step, int n)
{
    return ((float) step + 0.5f) * twoPi / (float) n;
}

// Plain banks: step i plays chop i and has no settings.
inline void plainBank (pl::Model& m)
{
    for (auto& bank : m.banks)
        bank = pl::makeDefaultBank();
}
} // namespace editor_testing::ring_view
