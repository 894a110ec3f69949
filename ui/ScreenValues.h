#pragma once

#include "processor/PlimoProcessor.h"

namespace plui
{
// What the panel draws from the values the engine publishes, in the steps its painters can
// show: the loop phase in needle steps, a pad meter as the glow and outline it gives. The
// panel's refresh takes each kind at the ticks at which its areas may change, and every
// paint until the next refresh draws those very values, so the refresh knows what the
// screen shows and repaints only what a new value changes. [message]
struct ScreenValues
{
    // Taken at every tick: the needle, the playing step, the pads' glow, the sounding chop.
    int playingStep = -1;          // the step playing, -1 none (and no needle)
    float phase = 0.0f;            // the loop phase in whole needle steps
    int lastPad = -1;              // the pad started last, -1 none
    float meters[pl::maxSteps] {}; // 0 for a pad that does not glow, else its glow in whole 1/255

    // Taken at the readout ticks: the header's tempo and key.
    float bpm = 120.0f;
    bool hostPlaying = false;
    PublishedValues::DetectedKey headerKey;

    // Taken at full refreshes: the capture hints, the detail panel's key and tuning.
    bool captured = false;
    PublishedValues::DetectedKey detailKey;
    float tuning[pl::maxSteps] {};

    void takeFrequent (PlimoProcessor& processor);
    void takeReadouts (PlimoProcessor& processor);
    void takeRest (PlimoProcessor& processor);
    void takeAll (PlimoProcessor& processor);

    // A needle step is 1/8192 of a turn: the needle's tip (radius 282) moves by about a
    // quarter of a device pixel per step at the largest window scale.
    static constexpr float needleSteps = 8192.0f;
    static float needlePhase (float phase) noexcept;
    // A pad glows above 0.05; its outline takes the meter as alpha, in whole 1/255.
    static constexpr float hotMeter = 0.05f;
    static float meterGlow (float meter) noexcept;
};
} // namespace plui
