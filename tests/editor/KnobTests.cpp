// The twelve knobs: the widget's gestures and drawing, the eight parameter knobs and the
// four step knobs with their mappings and their one undo entry per gesture.
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "StepKnobMappings.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// A knob on a plain value, counting its gestures.
struct ValueKnob
{
    // The knob reads and writes value through its callbacks and counts each gesture start and end.
    plui::Knob knob;
    float value = 0.5f;
    int starts = 0, ends = 0;

    ValueKnob()
    {
        knob.getValue = [this] { return value; };
        knob.setValue = [this] (float v) { value = v; };
        knob.onDragStart = [this] { ++starts; };
        knob.onDragEnd = [this] { ++ends; };
        knob.setBounds (plui::Knob::boundsFor (70, 50, 0));
    }
};

// Counts the host change gestures of a parameter.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    // The listener is added on construction and removed in the destructor, so the parameter holds
    // it only while it lives.
    explicit GestureCount (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureCount() override { param.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Each gesture's begin and end land in separate counters, and the tests compare the two.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0;
};
} // namespace

TEST (Knob, DragShiftDragWheelAndDoubleClick)
{
    struct Case
    {
        const char* what;
        float start;
        float dy; // pointer movement, negative is up
        bool shift;
        float expected;
    };
    // Drags move 0.005 per pixel, or 0.0012 with Shift: 60 up gives 0.5 + 0.3, and 100 up with
    // Shift gives 0.5 + 0.12. A start of -2.5 clamps to 0 before 20 up adds 0.1, and 3.0 clamps to
    // 1 before 20 down takes 0.1.
    const Case cases[] = {
        { "60 up", 0.5f, -60.0f, false, 0.8f },
        { "150 up is clamped", 0.5f, -150.0f, false, 1.0f },
        { "100 up with Shift", 0.5f, -100.0f, true, 0.62f },
        { "100 down", 0.5f, 100.0f, false, 0.0f },
        { "back to the press point", 0.3f, 0.0f, false, 0.3f },
        { "a value below the range starts from its edge", -2.5f, -20.0f, false, 0.1f },
        { "a value above the range starts from its edge", 3.0f, 20.0f, false, 0.9f },
    };
    for (const auto& c : cases)
    {
        ValueKnob k;
        k.value = c.start;
        const auto mods =
            c.shift ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)
                    : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // Press, a halfway drag, the full drag and release make one gesture.
        press (k.knob, { 50, 40 }, mods);
        drag (k.knob, { 50, 40 }, { 50, 40 + c.dy * 0.5f }, mods);
        drag (k.knob, { 50, 40 }, { 50, 40 + c.dy }, mods); // recomputed from the press, not accumulated
        release (k.knob, { 50, 40 }, { 50, 40 + c.dy }, mods);
        EXPECT_NEAR (k.value, c.expected, 1.0e-5f) << c.what;
        // However many drag events arrive, a gesture starts once and ends once.
        EXPECT_EQ (k.starts, 1) << c.what;
        EXPECT_EQ (k.ends, 1) << c.what;
    }

    ValueKnob w;
    // The wheel moves 0.06 per unit: 0.1 adds 0.006, -0.2 takes 0.012, and 0.99 plus 0.06 clamps
    // to 1.
    wheel (w.knob, { 50, 40 }, 0.1f);
    EXPECT_NEAR (w.value, 0.506f, 1.0e-6f);
    wheel (w.knob, { 50, 40 }, -0.2f);
    EXPECT_NEAR (w.value, 0.494f, 1.0e-6f);
    w.value = 0.99f;
    wheel (w.knob, { 50, 40 }, 1.0f);
    EXPECT_EQ (w.value, 1.0f);
    // Each wheel step is a gesture of its own, three in all.
    EXPECT_EQ (w.starts, 3);
    EXPECT_EQ (w.ends, 3);

    ValueKnob d;
    d.value = 0.1f;
    d.knob.defaultValue = 0.7f;
    // A double click resets the value to defaultValue, wherever the value was.
    doubleClick (d.knob, { 50, 40 });
    EXPECT_EQ (d.value, 0.7f);
    EXPECT_EQ (d.starts, 3) << "two presses and the double click";
    EXPECT_EQ (d.ends, 3);
}

TEST (Knob, DrawsItsArcPointerAndTexts)
{
    ValueKnob k;
    k.knob.colour = plui::accentCyan;
    k.knob.label = "PAN";
    k.knob.valueText = [] { return juce::String ("L 35"); };
    auto r = record (100, 110, [&] (juce::Graphics& g) { k.knob.paintEntireComponent (g, false); });
    // The value text sits in the band from y 74 to 90, and the label in the band from y 91 to 104;
    // "L 35" loses its space in textIn.
    EXPECT_EQ (r.renderer->textIn ({ 0, 74, 100, 16 }), "L35");
    EXPECT_EQ (r.renderer->textIn ({ 0, 91, 100, 13 }), "PAN");
    for (const auto& glyph : r.renderer->glyphsIn ({ 0, 91, 100, 13 }))
        EXPECT_EQ (glyph.colour(), plui::textGrey);

    // At 0.5 the value arc reaches 12 o'clock: cyan at the top of the dial's circle.
    const int cx = 50, top = 2 + 35 - 31; // cy - r
    EXPECT_TRUE (isNear (pixelAt (r.image, cx, top), plui::accentCyan, 40));

    // With showText off, the knob draws no glyphs at all.
    k.knob.showText = false;
    r = record (100, 110, [&] (juce::Graphics& g) { k.knob.paintEntireComponent (g, false); });
    EXPECT_TRUE (r.glyphs().empty());

    // Without getValue the arc is empty and the pointer sits at 225 degrees.
    plui::Knob empty;
    empty.setBounds (plui::Knob::boundsFor (70, 50, 0));
    r = record (100, 110, [&] (juce::Graphics& g) { empty.paintEntireComponent (g, false); });
    EXPECT_FALSE (isNear (pixelAt (r.image, cx, top), plui::accentRed, 60));
}

// The table checks label, bounds, colour, diameter and default in knobs order; each box is the
// diameter plus 30 wide and plus 40 tall, so 66 gives 96 by 106.
TEST (Knob, ThePanelsTwelveKnobs)
{
    PanelRig rig;
    const auto& knobs = rig.content->knobs;
    ASSERT_EQ (knobs.size(), 12u);
    struct Expected
    {
        const char* label;
        juce::Rectangle<int> bounds;
        juce::Colour colour;
        int diameter;
        float defaultValue;
    };
    // FADE's default is read from its parameter instead of being written out here.
    const auto fadeDefault = rig.processor->parameters.getParameter ("fade")->getDefaultValue();
    const Expected expected[] = {
        { "FADE", { 49, 360, 96, 106 }, plui::accentRed, 66, fadeDefault },
        { "SWING", { 164, 360, 96, 106 }, plui::accentRed, 66, 0.0f },
        { "HUMANO", { 49, 466, 96, 106 }, plui::accentRed, 66, 0.25f },
        { "DENSIDAD", { 164, 466, 96, 106 }, plui::accentRed, 66, 0.6f },
        { "AFINAR", { 650, 722, 108, 118 }, plui::accentOrange, 78, 1.0f },
        { "ESPACIO", { 758, 722, 108, 118 }, plui::accentOrange, 78, 0.15f },
        { "SALIDA", { 866, 722, 108, 118 }, plui::accentOrange, 78, 24.0f / 36.0f },
        { "MIX", { 643, 324, 154, 164 }, plui::accentRed, 124, 1.0f },
        { "PITCH", { 1182, 384, 90, 100 }, plui::accentCyan, 60, 0.5f },
        { "FILTRO", { 1298, 384, 90, 100 }, plui::accentCyan, 60, 1.0f },
        { "VOLUMEN", { 1182, 492, 90, 100 }, plui::accentCyan, 60, 0.8f },
        { "PAN", { 1298, 492, 90, 100 }, plui::accentCyan, 60, 0.5f },
    };
    for (size_t i = 0; i < 12; ++i)
    {
        const auto& k = *knobs[i];
        const auto& e = expected[i];
        EXPECT_EQ (k.label, e.label);
        EXPECT_EQ (k.getBounds(), e.bounds) << e.label;
        EXPECT_EQ (k.colour, e.colour) << e.label;
        EXPECT_EQ (k.diameter, e.diameter) << e.label;
        EXPECT_NEAR (k.defaultValue, e.defaultValue, 1.0e-6f) << e.label;
        EXPECT_EQ (k.getParentComponent(), rig.content.get()) << e.label;
    }
    EXPECT_EQ (rig.content->mixKnob, knobs[7].get());
    EXPECT_EQ (rig.content->getNumChildComponents(), 12) << "the knobs are the panel's only children";

    // Value texts of the defaults; MIX says how much of the chops is heard.
    const char* texts[] = { "4.0 ms", "0 %",        "25 %", "60 %",    "100 %",  "15 %",
                            "0.0 dB", "100% CHOPS", "0 st", "ABIERTO", "0.0 dB", "C" };
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (knobs[i]->valueText(), texts[i]) << knobs[i]->label;

    // MIX is hidden on the pads page, the others stay.
    rig.paint();
    EXPECT_TRUE (rig.content->mixKnob->isVisible());
    rig.content->edit ([] (pl::Model& m) { m.mode = PlayMode::pads; });
    rig.paint();
    // After the pads edit and a fresh paint, only MIX is hidden.
    EXPECT_FALSE (rig.content->mixKnob->isVisible());
    for (size_t i = 0; i < 12; ++i)
        if (i != 7)
        {
            EXPECT_TRUE (knobs[i]->isVisible()) << knobs[i]->label;
        }
}

TEST (Knob, ParameterKnobsAreHostGesturesAndFollowAutomation)
{
    PanelRig rig;
    auto& mix = *rig.content->mixKnob;
    auto* param = rig.processor->parameters.getParameter ("mix");
    GestureCount gestures (*param);

    // The press point is inside the MIX knob's local bounds; 20 pixels down at 0.005 each takes
    // 1.0 to 0.9.
    press (mix, { 77, 60 });
    drag (mix, { 77, 60 }, { 77, 80 }); // 20 down: 1.0 - 0.1
    release (mix, { 77, 60 }, { 77, 80 });
    EXPECT_NEAR (param->getValue(), 0.9f, 1.0e-3f);
    EXPECT_EQ (mix.valueText(), "90% CHOPS");
    wheel (mix, { 77, 60 }, -1.0f);
    doubleClick (mix, { 77, 60 });
    // The wheel step down is undone by the double click, which resets MIX to its default of 1.
    EXPECT_EQ (param->getValue(), 1.0f);
    // One drag, one wheel step, and the double click's three gestures make five begins, each with
    // its end.
    EXPECT_EQ (gestures.begins, 1 + 1 + 3);
    EXPECT_EQ (gestures.ends, gestures.begins);
    EXPECT_EQ (rig.undoCount(), 0) << "parameters never enter the model's undo list";

    // Host automation moves the knob: the panel notes the change (on whatever thread it
    // came) and repaints the knob at its next tick.
    rig.content->tick();
    param->setValueNotifyingHost (0.25f);
    // The knob reads its text straight from the parameter, so automation shows up at once.
    EXPECT_EQ (mix.valueText(), "25% CHOPS");
    // Watch 7 belongs to MIX, matching knobs[7]; takeChange reports a change once and then clears
    // it.
    EXPECT_TRUE (rig.content->parameterWatches[7]->takeChange());
    EXPECT_FALSE (rig.content->parameterWatches[7]->takeChange()) << "once per change";
    EXPECT_FALSE (rig.content->parameterWatches[0]->takeChange()) << "only the knob of that parameter";
}

// Pitch maps 0 to 1 onto -12 to +12 semitones rounded, so 0.52 gives 0.48 and reads 0. Volume is
// -24 + 30v dB in half-dB steps, so 0.5833 gives -6.5. Pan is 200 (v - 0.5): 0.48 gives L 4, while
// 0.49 snaps to C.
TEST (Knob, StepKnobMappingsAndTexts)
{
    using namespace plui::stepknob;
    pl::Step s;
    struct Case
    {
        const char* what;
        void (*set) (pl::Step&, float);
        juce::String (*text) (const pl::Step&);
        float v;
        juce::String expected;
    };
    const Case cases[] = {
        { "pitch 0.5", pitchFromKnob, pitchText, 0.5f, "0 st" },
        { "pitch 1", pitchFromKnob, pitchText, 1.0f, "+12 st" },
        { "pitch 0", pitchFromKnob, pitchText, 0.0f, "-12 st" },
        { "pitch 0.52 rounds to 0", pitchFromKnob, pitchText, 0.52f, "0 st" },
        { "filter open", filterFromKnob, filterText, 1.0f, "ABIERTO" },
        { "filter 0.995 is open", filterFromKnob, filterText, 0.995f, "ABIERTO" },
        { "filter 0", filterFromKnob, filterText, 0.0f, "120 Hz" },
        { "filter 0.5", filterFromKnob, filterText, 0.5f, "1.5 kHz" },
        { "volume 0.8", volumeFromKnob, volumeText, 0.8f, "0.0 dB" },
        { "volume 0", volumeFromKnob, volumeText, 0.0f, "-24.0 dB" },
        { "volume 1", volumeFromKnob, volumeText, 1.0f, "6.0 dB" },
        { "volume half dB steps", volumeFromKnob, volumeText, 0.5833f, "-6.5 dB" },
        { "pan 0.49 snaps", panFromKnob, panText, 0.49f, "C" },
        { "pan 0.48", panFromKnob, panText, 0.48f, "L 4" },
        { "pan 0", panFromKnob, panText, 0.0f, "L 100" },
        { "pan 0.8", panFromKnob, panText, 0.8f, "R 60" },
    };
    for (const auto& c : cases)
    {
        // A fresh step for each case keeps one mapping from leaking into the next.
        s = pl::Step {};
        c.set (s, c.v);
        EXPECT_EQ (c.text (s), c.expected) << c.what;
    }
    // A volume below the knob's range is shown as stored, and its knob position lies under 0.
    s.volume = -100.0f;
    EXPECT_EQ (volumeText (s), "-100.0 dB");
    EXPECT_LT (volumeToKnob (s), 0.0f) << "drawn at the bottom of its travel";
    s.pitch = 0.4f;
    // A stored fractional pitch reads with a sign, unlike the exact zero that the knob mapping
    // gives.
    EXPECT_EQ (pitchText (s), "+0 st");
}

TEST (Knob, AStepKnobGestureIsOneUndoEntryOnTheSelectedRecord)
{
    for (const bool pads : { false, true })
    {
        PanelRig rig;
        // This edit adds no undo entry; the first gesture below brings the count to exactly 1.
        rig.processor->applyEdit (
            [pads] (pl::Model& m)
            {
                m.mode = pads ? PlayMode::pads : PlayMode::sequencer;
                m.selectedStep = 3;
                m.selectedPad = 6;
            },
            false);
        // Index 8 is PITCH and index 10 is VOLUMEN, from the panel's knob order.
        auto& pitch = *rig.content->knobs[8];
        auto& volume = *rig.content->knobs[10];
        // The selected record is pad 6 on the pads page, or step 3 of bank 0 otherwise.
        auto record = [pads] (const pl::Model& m) { return pads ? m.pads[6] : m.banks[0][3]; };

        // A drag: one entry at its press, however many values it sets.
        press (pitch, { 45, 30 });
        for (int dy = 5; dy <= 50; dy += 5)
            drag (pitch, { 45, 30 }, { 45, 30.0f - (float) dy });
        release (pitch, { 45, 30 }, { 45, -20 });
        EXPECT_EQ (record (rig.model()).pitch, 6.0f) << "0.5 + 50 x 0.005 = 0.75 -> +6";
        EXPECT_EQ (rig.undoCount(), 1);

        // A wheel step that moves it: one; a press without movement: none.
        wheel (pitch, { 45, 30 }, 1.0f);
        // Wheel 1.0 adds 0.06 to 0.75, giving 0.81, and (0.81 - 0.5) x 24 = 7.44 rounds to +7.
        EXPECT_EQ (record (rig.model()).pitch, 7.0f);
        click (pitch, { 45, 30 });
        // The plain click moves nothing and adds no entry, so the count stays at 2.
        EXPECT_EQ (rig.undoCount(), 2);

        // A double click: one entry, for the reset (its two presses move nothing); one undo
        // gives back the value before the reset.
        const float before = record (rig.model()).pitch;
        doubleClick (pitch, { 45, 30 });
        EXPECT_EQ (record (rig.model()).pitch, 0.0f);
        EXPECT_EQ (rig.undoCount(), 3);
        rig.processor->undo();
        EXPECT_EQ (record (rig.model()).pitch, before);

        // A record at -100 dB from a stored state: the first movement goes the mouse's way.
        rig.processor->applyEdit ([pads] (pl::Model& m) { (pads ? m.pads[6] : m.banks[0][3]).volume = -100.0f; },
                                  false);
        // The knob starts from the bottom edge, 0. Ten pixels up add 0.05, which maps to -24 + 1.5
        // = -22.5 dB.
        press (volume, { 45, 30 });
        drag (volume, { 45, 30 }, { 45, 20 });
        release (volume, { 45, 30 }, { 45, 20 });
        EXPECT_EQ (record (rig.model()).volume, -22.5f) << (pads ? "pads" : "steps");

        // Only the selected record changed.
        const auto m = rig.model();
        // The record on the other page keeps its default pitch of 0.
        EXPECT_EQ (pads ? m.banks[0][3].pitch : m.pads[6].pitch, 0.0f);
    }
}
