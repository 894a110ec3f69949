#pragma once

// The pads page's switches at design coordinates and a processor showing the pads page,
// for the pads view tests.
#include "processor/PlimoProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace editor_testing::pads_view
{
using Rect = juce::Rectangle<float>;
using Edit = std::function<void (pl::Model&)>;

inline const Rect oneShot (376, 614, 98, 34), gate (480, 614, 98, 34), loop (584, 614, 98, 34),
    velocity (856, 614, 128, 34), choke (990, 614, 122, 34), hintArea (328, 662, 784, 16);

inline void setUp (PlimoProcessor& p, const Edit& edit)
{
    p.applyEdit (
        [&] (pl::Model& m)
        {
            m.mode = PlayMode::pads;
            if (edit)
                edit (m);
        },
        false);
}
} // namespace editor_testing::pads_view
