// The pads view's five switch zones: each changes the model with one undo entry (none for
// the mode already chosen), and none is there in step mode.
#include "PadsViewTestSupport.h"
#include "PanelRig.h"

#include <gtest/gtest.h>

using editor_testing::PanelRig;
using namespace editor_testing::pads_view;

// Each case starts a fresh rig, applies its setup, clicks one point, then compares the model with
// the pre-click model after the case's change. A null change means the click must hit no zone, so
// model, undo count and generation all stay as they were.
TEST (PadsView, EveryZoneChangesTheModelWithOneUndoEntry)
{
    // The setup edit runs before the baseline is read. The change edit is applied to a copy of
    // that baseline to build the expected model.
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        Edit setup, change;
    }; // null change: no zone hit
    // Builds an Edit that sets one pad mode, so the same helper serves both as setup and as
    // expected change.
    const auto padMode = [] (PadMode mode) { return [mode] (pl::Model& m) { m.padMode = mode; }; };
    // Unlike nullptr, none still counts as a hit: "One-shot already" expects the generation to
    // rise by one while the model and undo count stay unchanged.
    const Edit none = [] (pl::Model&) {};
    // The two corner probes pin the gap between zones: (584, 614) must still land in Loop, while
    // (578, 630), just past Gate's right edge, must land in nothing.
    const Case cases[] = {
        { "One-shot", oneShot.getCentre(), padMode (PadMode::loop), padMode (PadMode::oneShot) },
        { "One-shot already", oneShot.getCentre(), none, none },
        { "Gate", gate.getCentre(), none, padMode (PadMode::gate) },
        { "Gate while already gate", gate.getCentre(), padMode (PadMode::gate), padMode (PadMode::gate) },
        { "Loop", loop.getCentre(), none, padMode (PadMode::loop) },
        { "Loop's top left corner", { 584.0f, 614.0f }, none, padMode (PadMode::loop) },
        { "Gate's right edge (outside)", { 578.0f, 630.0f }, none, nullptr },
        { "Fuerza off", velocity.getCentre(), none, [] (pl::Model& m) { m.velocity = false; } },
        { "Fuerza on", velocity.getCentre(), [] (pl::Model& m) { m.velocity = false; },
          [] (pl::Model& m) { m.velocity = true; } },
        { "Choke on", choke.getCentre(), none, [] (pl::Model& m) { m.choke = true; } },
        { "Choke off",
          { 1111.5f, 647.5f },
          [] (pl::Model& m) { m.choke = true; },
          [] (pl::Model& m) { m.choke = false; } },
        { "below Choke (outside)", { 1000.0f, 648.0f }, none, nullptr },
        { "MODO label", { 340.0f, 630.0f }, none, nullptr },
        { "between Loop and Fuerza", { 760.0f, 630.0f }, none, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig per case, so no case sees undo entries or generations left by another.
        PanelRig rig;
        // Applied before the baseline is taken, so edits made by the setup itself are not counted
        // against the click.
        setUp (*rig.processor, c.setup);
        const auto before = rig.model();
        const int undos = rig.undoCount(), generation = rig.generation();

        rig.paint();
        editor_testing::click (*rig.content, c.at);

        auto expected = before;
        if (c.change)
            c.change (expected);
        const auto after = rig.model();
        EXPECT_TRUE (after == expected) << "pad mode " << (int) after.padMode << ", velocity " << after.velocity
                                        << ", choke " << after.choke;
        // The mode already chosen publishes but leaves no undo step.
        const int entries = c.change ? 1 : 0;
        // Undo grows only when the model really changed. In "Gate while already gate", both setup
        // and change set gate, so after equals before and the undo count stays put.
        EXPECT_EQ (rig.undoCount(), undos + (after == before ? 0 : entries));
        // The generation rises once for every hit zone, whether or not the value changed.
        EXPECT_EQ (rig.generation(), generation + entries);
    }
}

// No setup is applied here, so the clicks on the Gate, Fuerza and Choke centres must leave the
// constructed defaults: one-shot, velocity on, choke off.
TEST (PadsView, SwitchesHaveNoZonesInStepMode)
{
    PanelRig rig;
    rig.paint();
    for (auto at : { gate.getCentre(), velocity.getCentre(), choke.getCentre() })
        editor_testing::click (*rig.content, at);
    const auto m = rig.model();
    EXPECT_EQ (m.padMode, PadMode::oneShot);
    EXPECT_TRUE (m.velocity);
    EXPECT_FALSE (m.choke);
}
