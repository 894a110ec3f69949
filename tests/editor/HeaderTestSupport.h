#pragma once

// Small helpers of the header strip tests.
#include "PanelRig.h"

#include <functional>

namespace editor_testing::header
{
using Rect = juce::Rectangle<float>;

using editor_testing::utf8;

using editor_testing::setModel;

inline juce::String presetName (PanelRig& rig)
{
    return rig.model().presetName;
}
} // namespace editor_testing::header
