// The twelve knobs: eight bound to the automatable parameters, four to the selected step or pad.
#include "Content.h"
#include "Guarded.h"
#include "Paint.h"
#include "StepKnobMappings.h"

namespace plui
{
namespace
{
// A knob's callbacks run the panel's code from JUCE's mouse and paint calls: each goes
// behind the guard. A gesture whose start failed (no undo entry taken, no host gesture
// begun) sets no value, so it changes nothing; its end still runs, so that whatever the
// start did get done is closed.
void guardCallbacks (Knob& knob)
{
    auto begun = std::make_shared<bool> (true);
    knob.getValue = [get = std::move (knob.getValue)]
    {
        float v = 0.0f;
        guarded ([&] { v = get ? get() : 0.0f; });
        return v;
    };
    knob.valueText = [text = std::move (knob.valueText)]
    {
        juce::String s;
        guarded ([&] { s = text ? text() : juce::String(); });
        return s;
    };
    knob.onDragStart = [start = std::move (knob.onDragStart), begun]
    {
        *begun = guarded (
            [&]
            {
                if (start)
                    start();
            });
    };
    knob.setValue = [set = std::move (knob.setValue), begun] (float v)
    {
        if (*begun && set)
            guarded ([&] { set (v); });
    };
    knob.onDragEnd = [end = std::move (knob.onDragEnd), begun]
    {
        *begun = true;
        if (end)
            guarded ([&] { end(); });
    };
}
} // namespace

void Content::makeParamKnob (const char* parameterId, const juce::String& label, juce::Colour colour, int diameter,
                             int cx, int top)
{
    auto* param = processor.parameters.getParameter (parameterId);
    jassert (param != nullptr);
    if (param == nullptr)
        return;

    // Every drag, wheel step or double click is one host change gesture; nothing goes on
    // the model's undo list.
    auto knob = std::make_unique<Knob>();
    knob->getValue = [param] { return param->getValue(); };
    knob->setValue = [param] (float v) { param->setValueNotifyingHost (v); };
    knob->valueText = [param] { return param->getCurrentValueAsText(); };
    knob->onDragStart = [param] { param->beginChangeGesture(); };
    knob->onDragEnd = [param] { param->endChangeGesture(); };
    // The parameter rounds what it is given to its interval.
    knob->settle = [param] (float v) { return param->convertTo0to1 (param->convertFrom0to1 (v)); };
    knob->defaultValue = param->getDefaultValue();
    addKnob (std::move (knob), label, colour, diameter, cx, top);
    parameterWatches.push_back (std::make_unique<ParameterWatch> (*param));
}

void Content::makeStepKnob (const juce::String& label, int cx, int top, std::function<float (const pl::Step&)> get,
                            std::function<void (pl::Step&, float)> set,
                            std::function<juce::String (const pl::Step&)> text, float defaultValue)
{
    auto knob = std::make_unique<Knob>();
    knob->getValue = [this, get]
    { return processor.readModel ([&get] (const pl::Model& m) { return get (selectedRecord (m)); }); };
    knob->setValue = [this, set] (float v)
    { processor.applyEdit ([set, v] (pl::Model& m) { set (selectedRecord (m), v); }, false); };
    knob->valueText = [this, text]
    { return processor.readModel ([&text] (const pl::Model& m) { return text (selectedRecord (m)); }); };
    // The four mappings set their field from the knob's value alone.
    knob->settle = [get, set] (float v)
    {
        pl::Step scratch;
        set (scratch, v);
        return get (scratch);
    };
    // One undo entry per gesture: the model as it was when the gesture began, taken back
    // when the gesture ends with the model as it was (a press without movement, a notch
    // at the end of the range).
    auto push = std::make_shared<std::uint64_t> (0);
    knob->onDragStart = [this, push] { *push = processor.pushUndo(); };
    knob->onDragEnd = [this, push]
    {
        processor.dropUndoIfUnchanged (*push);
        repaintAll();
    };
    knob->defaultValue = defaultValue;
    addKnob (std::move (knob), label, accentCyan, 60, cx, top);
}

void Content::addKnob (std::unique_ptr<Knob> knob, const juce::String& label, juce::Colour colour, int diameter, int cx,
                       int top)
{
    guardCallbacks (*knob);
    knob->label = label;
    knob->colour = colour;
    knob->diameter = diameter;
    knob->setBounds (Knob::boundsFor (diameter, cx, top));
    addAndMakeVisible (*knob);
    knobs.push_back (std::move (knob));
}

void Content::makeStepKnobs()
{
    using namespace stepknob;
    makeStepKnob ("PITCH", 1227, 384, pitchToKnob, pitchFromKnob, pitchText, 0.5f);
    makeStepKnob ("FILTRO", 1343, 384, filterToKnob, filterFromKnob, filterText, 1.0f);
    makeStepKnob ("VOLUMEN", 1227, 492, volumeToKnob, volumeFromKnob, volumeText, 0.8f);
    makeStepKnob ("PAN", 1343, 492, panToKnob, panFromKnob, panText, 0.5f);
}
} // namespace plui
