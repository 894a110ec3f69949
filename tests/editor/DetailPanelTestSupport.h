#pragma once

// Zones of the right panel at design coordinates and small model edits, for the detail panel tests.
#include "PanelRig.h"

#include <functional>

namespace editor_testing::detail_panel
{
using Rect = juce::Rectangle<float>;
using Change = std::function<void (pl::Model&)>;

using editor_testing::utf8;

inline Rect buttonArea (int b)
{
    return { 1170.0f + 118.0f * (float) (b % 2), 254.0f + 40.0f * (float) (b / 2), 112.0f, 34.0f };
}

inline const Rect titleArea { 1182, 108, 130, 14 }, chipArea { 1316, 106, 84, 18 }, selectorWell { 1290, 212, 110, 32 },
    keySwitch { 1170, 610, 230, 34 }, hintArea { 1170, 648, 230, 14 }, waveArea { 1182, 140, 206, 54 };
inline const juce::Point<float> previous { 1300, 228 }, next { 1390, 228 };

// The model set up without an undo entry, then one paint to register the zones.
inline void setUp (PanelRig& rig, const Change& change)
{
    rig.processor->applyEdit (change, false);
    rig.paint();
}

inline Change pads (int pad, Change more = {})
{
    return [pad, more] (pl::Model& m)
    {
        m.mode = PlayMode::pads;
        m.selectedPad = pad;
        if (more)
            more (m);
    };
}

inline pl::Step& step (pl::Model& m, int bank, int index)
{
    return m.banks[(size_t) bank][(size_t) index];
}
} // namespace editor_testing::detail_panel
