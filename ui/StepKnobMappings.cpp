/*
 * Converts each of a step's four settings to a 0..1 knob position and back, and formats the text
 * each knob shows. Each ToKnob function maps the stored range linearly, and each FromKnob function
 * inverts that map and then quantises the result. Pitch becomes whole semitones, volume becomes
 * half decibels, pan snaps to the centre, and the filter value passes through unchanged.
 */
#include "StepKnobMappings.h"
#include "render/SoundShaping.h"

#include <cmath>

namespace plui::stepknob
{
float pitchToKnob (const pl::Step& s)
{
    return (s.pitch + 12.0f) / 24.0f;
}
void pitchFromKnob (pl::Step& s, float v)
{
    s.pitch = (float) juce::roundToInt (v * 24.0f - 12.0f);
}

juce::String signedSemitones (float pitch)
{
    const float held = shaping::safeSemitones (pitch);
    return (held > 0.0f ? "+" : "") + juce::String ((int) held);
}

juce::String pitchText (const pl::Step& s)
{
    return signedSemitones (s.pitch) + " st";
}

float filterToKnob (const pl::Step& s)
{
    return s.filter;
}
void filterFromKnob (pl::Step& s, float v)
{
    s.filter = v;
}

juce::String filterText (const pl::Step& s)
{
    // The renderer's own cut-off law, so the knob shows the frequency it sets.
    if (s.filter >= pl::filterOpenFrom)
        return "ABIERTO";
    const double f = pl::filterCutoffHz (s.filter);
    if (f >= 1000.0)
        return juce::String (f / 1000.0, 1) + " kHz";
    return juce::String ((int) f) + " Hz";
}

float volumeToKnob (const pl::Step& s)
{
    return (s.volume + 24.0f) / 30.0f;
}
void volumeFromKnob (pl::Step& s, float v)
{
    // Doubling before rounding gives half-dB steps: a knob at 0.5 gives 2 × (15 − 24) = −18, so
    // −9.0 dB; at 0.51 it gives −17.4, which rounds to −17, so −8.5 dB.
    s.volume = (float) juce::roundToInt (2.0f * (v * 30.0f - 24.0f)) / 2.0f;
}
juce::String volumeText (const pl::Step& s)
{
    return juce::String (s.volume, 1) + " dB";
}

float panToKnob (const pl::Step& s)
{
    return (s.pan + 1.0f) / 2.0f;
}
void panFromKnob (pl::Step& s, float v)
{
    // Knob positions strictly between 0.48 and 0.52 store exactly 0; elsewhere, position 0 stores
    // −1 and position 1 stores +1.
    s.pan = std::abs (v - 0.5f) < 0.02f ? 0.0f : 2.0f * v - 1.0f;
}

juce::String panText (const pl::Step& s)
{
    if (std::abs (s.pan) < 0.01f)
        return "C";
    return (s.pan < 0.0f ? "L " : "R ") + juce::String (juce::roundToInt (std::abs (s.pan) * 100.0f));
}
} // namespace plui::stepknob
