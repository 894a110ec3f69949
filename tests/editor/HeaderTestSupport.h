#pragma once

// Small helpers of the header strip tests.
#include "PanelRig.h"

#include <functional>

namespace editor_testing::header
{
using Rect = juce::Rectangle<float>;

inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

inline void setModel (PanelRig& rig, std::function<void (pl::Model&)> change)
{
    rig.processor->applyEdit (std::move (change), false);
}

inline juce::String presetName (PanelRig& rig)
{
    return rig.model().presetName;
}
} // namespace editor_testing::header
