#pragma once

#include "model/Model.h"

#include <juce_core/juce_core.h>

// How the four step knobs (PITCH, FILTRO, VOLUMEN, PAN) map a step's settings to a knob
// position 0..1 and back, and the texts they show.
namespace plui::stepknob
{
float pitchToKnob (const pl::Step& s);
void pitchFromKnob (pl::Step& s, float v);  // whole semitones, -12..+12
juce::String pitchText (const pl::Step& s); // "+7 st", "0 st", "-12 st"

// A stored pitch as whole semitones for the texts: "+7", "0", "-12". Truncated toward
// zero, with "+" for any pitch above zero; held to what the renderers play (+-96, a
// non-number 0) first, since a stored state may hold any float.
juce::String signedSemitones (float pitch);

float filterToKnob (const pl::Step& s);
void filterFromKnob (pl::Step& s, float v);
juce::String filterText (const pl::Step& s); // "ABIERTO", "2.4 kHz", "120 Hz"

float volumeToKnob (const pl::Step& s);
void volumeFromKnob (pl::Step& s, float v);  // -24..+6 dB in half-dB steps
juce::String volumeText (const pl::Step& s); // "0.0 dB", "-6.5 dB"

float panToKnob (const pl::Step& s);
void panFromKnob (pl::Step& s, float v);  // snaps to the centre within 0.02 of it
juce::String panText (const pl::Step& s); // "C", "L 35", "R 100"
} // namespace plui::stepknob
