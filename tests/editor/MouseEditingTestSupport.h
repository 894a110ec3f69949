#pragma once

// What a pointer gesture changed (undo entries, snapshots, repaints) and a whole drag, for
// the mouse editing tests.
#include "PanelRig.h"

#include <gtest/gtest.h>

namespace editor_testing::mouse_editing
{
using Point = juce::Point<float>;

struct Counts
{
    int undo, generation;
    size_t repaints;
};
inline Counts countsOf (PanelRig& rig)
{
    return { rig.undoCount(), rig.generation(), rig.repaints.size() };
}

inline void expectCounts (PanelRig& rig, const Counts& before, int undo, int generation, int repaints)
{
    EXPECT_EQ (rig.undoCount(), before.undo + undo);
    EXPECT_EQ (rig.generation(), before.generation + generation);
    EXPECT_EQ (rig.repaints.size(), before.repaints + (size_t) repaints);
}

inline void dragFromTo (PanelRig& rig, Point from, Point to)
{
    editor_testing::press (*rig.content, from);
    editor_testing::drag (*rig.content, from, to);
    editor_testing::release (*rig.content, from, to);
}
} // namespace editor_testing::mouse_editing
