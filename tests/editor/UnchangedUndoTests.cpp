// Gestures that leave the model as it was leave the undo list as it was, so every press of
// the undo button changes something: a step knob pressed without moving it, dragged back to
// where it was pressed, turned by the wheel at the end of its range or double-clicked at its
// default, and a click on the bank, the pad mode or the mode tab already chosen. The same
// gestures with an effect still add one entry each.
#include "PadsViewTestSupport.h"
#include "PanelRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_testing;

TEST (UnchangedUndo, GesturesThatChangeNothingLeaveTheUndoListAsItWas)
{
    using Gesture = std::function<void (PanelRig&)>;
    const auto onKnob = [] (int index, std::function<void (juce::Component&)> act)
    { return [index, act] (PanelRig& rig) { act (*rig.content->knobs[(size_t) index]); }; };
    const auto onPanel = [] (juce::Point<float> at)
    {
        return [at] (PanelRig& rig)
        {
            rig.paint(); // the click zones of what is shown
            click (*rig.content, at);
        };
    };
    const auto dragBy = [] (float up, float back)
    {
        return [up, back] (juce::Component& knob)
        {
            press (knob, { 45, 30 });
            drag (knob, { 45, 30 }, { 45, 30 - up });
            drag (knob, { 45, 30 }, { 45, 30 - back });
            release (knob, { 45, 30 }, { 45, 30 - back });
        };
    };
    const auto wheelBy = [] (float deltaY) {
        return [deltaY] (juce::Component& knob) { wheel (knob, { 45, 30 }, deltaY); };
    };
    const auto clickOn = [] (juce::Component& knob) { click (knob, { 45, 30 }); };
    const auto doubleClickOn = [] (juce::Component& knob) { doubleClick (knob, { 45, 30 }); };
    const auto pads = [] (pl::Model& m) { m.mode = PlayMode::pads; };
    constexpr int pitch = 8, volume = 10, pan = 11;

    struct Case
    {
        const char* what;
        std::function<void (pl::Model&)> setUp;
        Gesture gesture;
        int entries;
    };
    const Case cases[] = {
        { "PITCH pressed without moving", {}, onKnob (pitch, clickOn), 0 },
        { "PITCH dragged and back to the press point", {}, onKnob (pitch, dragBy (40, 0)), 0 },
        { "PITCH dragged up", {}, onKnob (pitch, dragBy (40, 40)), 1 },
        { "PITCH wheel up at +12", [] (pl::Model& m) { m.banks[0][0].pitch = 12; }, onKnob (pitch, wheelBy (0.2f)), 0 },
        { "PITCH wheel up at 0", {}, onKnob (pitch, wheelBy (0.2f)), 1 },
        { "PAN wheel down at L 100", [] (pl::Model& m) { m.banks[0][0].pan = -1; }, onKnob (pan, wheelBy (-0.2f)), 0 },
        { "VOLUMEN double-clicked at its default", {}, onKnob (volume, doubleClickOn), 0 },
        { "VOLUMEN double-clicked at -6 dB", [] (pl::Model& m) { m.banks[0][0].volume = -6; },
          onKnob (volume, doubleClickOn), 1 },
        { "pad PITCH pressed without moving", pads, onKnob (pitch, clickOn), 0 },
        { "bank A while A is shown", {}, onPanel ({ 347, 661 }), 0 },
        { "bank B while A is shown", {}, onPanel ({ 391, 661 }), 1 },
        { "one-shot while one-shot", pads, onPanel (pads_view::oneShot.getCentre()), 0 },
        { "gate while one-shot", pads, onPanel (pads_view::gate.getCentre()), 1 },
        { "EFECTO tab in step mode", {}, onPanel ({ 239, 45 }), 0 },
        { "SAMPLER tab in step mode", {}, onPanel ({ 342, 45 }), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelRig rig;
        if (c.setUp)
            setModel (rig, c.setUp);
        // Some earlier work on the list.
        for (int seed : { 11, 12, 13 })
            rig.processor->applyEdit ([seed] (pl::Model& m) { m.seed = seed; }, true);
        const auto list = rig.processor->edits.undoStack;
        const auto before = rig.model();

        c.gesture (rig);
        EXPECT_EQ (rig.undoCount(), (int) list.size() + c.entries);
        if (c.entries == 0)
            EXPECT_TRUE (rig.processor->edits.undoStack == list);
        else
            EXPECT_TRUE (rig.processor->edits.undoStack.back() == before) << "the entry is the model before";
    }
}
