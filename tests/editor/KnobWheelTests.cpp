// The mouse wheel on the panel's knobs: a notch moves a continuous setting at the wheel's
// rate and a stepped one (whole semitones, half decibels, the pan's centre, a parameter's
// interval) by one step, never less; at the end of its range a knob stays put.
#include "PanelRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_testing;

TEST (KnobWheel, ANotchMovesASteppedKnobOneStepAndAContinuousOneAtTheWheelsRate)
{
    // One notch at this size is the delta every case below uses, except the 1.0 case.
    constexpr float notch = 50.0f / 256.0f; // one Linux wheel notch as JUCE reports it
    // Continuous knobs move 0.06 of their 0..1 position per unit of wheel delta, so one notch here
    // is about 0.0117.
    constexpr float rate = 0.06f * notch;
    // Each value is that knob's index in the panel's knobs array.
    enum Knob
    {
        fade = 0,
        mix = 7,
        pitch = 8,
        filter = 9,
        volume = 10,
        pan = 11
    };
    struct Case
    {
        const char* what;
        Knob knob;
        float start; // knob position, 0..1
        // Wheel delta for one event; the 1.0 case shows that a larger delta still moves a stepped
        // knob by just one step.
        float deltaY;
        float expected; // the setting after the notch
        // Zero demands the exact stepped value, while continuous settings get a small band.
        float tolerance;
    };
    // Pitch spans -12..+12 st over 0..1, so 0.5 is 0 st and 23/24 is +11. Volume spans -24..+6 dB,
    // so 0.8 is 0 dB. Pan spans -1..+1, so 0.75 is 0.5, and a knob move of rate shifts pan by 2 ×
    // rate.
    const Case cases[] = {
        { "PITCH up from 0 st", pitch, 0.5f, notch, 1.0f, 0.0f },
        { "PITCH down from 0 st", pitch, 0.5f, -notch, -1.0f, 0.0f },
        { "PITCH up from +11 st", pitch, 23.0f / 24.0f, notch, 12.0f, 0.0f },
        { "PITCH at +12 st stays", pitch, 1.0f, notch, 12.0f, 0.0f },
        { "PITCH at -12 st stays", pitch, 0.0f, -notch, -12.0f, 0.0f },
        { "PITCH, a full notch elsewhere", pitch, 0.5f, 1.0f, 1.0f, 0.0f },
        { "VOLUMEN up from 0 dB", volume, 0.8f, notch, 0.5f, 0.0f },
        { "VOLUMEN down from 0 dB", volume, 0.8f, -notch, -0.5f, 0.0f },
        { "VOLUMEN at +6 dB stays", volume, 1.0f, notch, 6.0f, 0.0f },
        { "VOLUMEN at -24 dB stays", volume, 0.0f, -notch, -24.0f, 0.0f },
        { "PAN right out of the centre", pan, 0.5f, notch, 0.04f, 1.0e-3f },
        { "PAN left out of the centre", pan, 0.5f, -notch, -0.04f, 1.0e-3f },
        { "PAN off the centre at the wheel's rate", pan, 0.75f, notch, 0.5f + 2.0f * rate, 1.0e-5f },
        { "PAN at R 100 stays", pan, 1.0f, notch, 1.0f, 0.0f },
        { "FILTRO up at the wheel's rate", filter, 0.5f, notch, 0.5f + rate, 1.0e-6f },
        { "FILTRO down at the wheel's rate", filter, 0.5f, -notch, 0.5f - rate, 1.0e-6f },
        { "FILTRO open stays", filter, 1.0f, notch, 1.0f, 0.0f },
        { "FADE up from 0.5 ms, one 0.1 ms step", fade, 0.0f, notch, 0.6f, 1.0e-4f },
        { "FADE down from 0.6 ms", fade, 0.05822f, -notch, 0.5f, 1.0e-4f },
        { "FADE at 30 ms stays", fade, 1.0f, notch, 30.0f, 1.0e-4f },
        { "MIX down at the wheel's rate", mix, 0.5f, -notch, 0.5f - rate, 1.0e-3f },
        { "MIX at 0 stays", mix, 0.0f, -notch, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh rig for each case, so no case sees another case's knob or model.
        PanelRig rig;
        auto& knob = *rig.content->knobs[(size_t) c.knob];
        // Only fade and mix read a parameter; the other knobs edit the first step of the first
        // bank, and the mix lookup goes unused for them.
        auto* param = c.knob == fade ? rig.processor->parameters.getParameter ("fade")
                                     : rig.processor->parameters.getParameter ("mix");
        // Reads the setting after the wheel acts: per-step knobs from the model's first step, and
        // parameters converted out of 0..1 into their own units, such as milliseconds for fade.
        const std::function<float()> setting = [&]
        {
            const auto step = rig.model().banks[0][0];
            switch (c.knob)
            {
                case pitch:
                    return step.pitch;
                case volume:
                    return step.volume;
                case pan:
                    return step.pan;
                case filter:
                    return step.filter;
                case fade:
                case mix:
                    return param->convertFrom0to1 (param->getValue());
            }
            // Reached only for an enum value the switch leaves out, so every path still returns a
            // float.
            return 0.0f;
        };
        knob.setValue (c.start);
        // One wheel event at a point inside the knob.
        wheel (knob, { 45, 30 }, c.deltaY);
        EXPECT_NEAR (setting(), c.expected, c.tolerance);
        // For pan cases that allow a tolerance, also check that the value lies on the expected
        // side of the centre.
        if (c.tolerance > 0.0f && c.knob == pan)
        {
            EXPECT_EQ (setting() > 0.0f, c.expected > 0.0f);
        }
    }
}
